// Sharing an item: the offer to copy a video's transcript first, answered
// with each of its buttons, and the file handed to the share service.
#include "home_test_support.h"

#include "background.h"

#include "desktop/desktop_links.h"
#include "messages/notification_bar.h"
#include "banner_log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace kelvo {
// The real share service, from its library.
ShareService* makeShareServiceForTesting();
}  // namespace kelvo

namespace kelvo::testing {
namespace {

class ItemShare : public HomeTest {
 protected:

  // A video with two spans of words, the page opened on it.
  CameraItem openOnVideo() {
    const QString video = writeFile(inCamera(QStringLiteral("v.mp4")), "v");
    const Json words = {{"words", {{{"start", 0}, {"end", 900}, {"text", " hello "}},
                                   {{"start", 1000}, {"end", 2000}, {"text", "world"}}}},
                        {"mime", "video/mp4"}};
    storeRoll(Json::array({storedItem(video, "video", "2024-05-02T10:00:00.000Z", words)}));
    openPage();
    return items().front();
  }

  FakeShare service;
};

TEST_F(ItemShare, AVideoWithATranscriptAsksFirstAndEachAnswerDoesItsPart) {
  const CameraItem video = openOnVideo();
  const QString file = video.path() + QStringLiteral("|video/mp4");
  struct Case {
    const char* button;
    bool shared;
    bool copied;
  };
  for (const Case& c : {Case{"Cancel", false, false}, Case{"No, just share", true, false},
                        Case{"Copy and share", true, true}}) {
    service.files.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    startLogged(page().taken().share(video), "test");
    ASSERT_TRUE(waitUntil([&] { return buttonOnTop(QString::fromUtf8(c.button)) != nullptr; })) << c.button;
    buttonOnTop(QString::fromUtf8(c.button))->click();
    ASSERT_TRUE(waitUntil([&] { return window->top() == window->page(); })) << c.button;
    if (c.shared) {
      EXPECT_TRUE(waitUntil([&] { return !service.files.empty(); })) << c.button;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(service.files, c.shared ? std::vector<QString>{file} : std::vector<QString>{}) << c.button;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied ? QStringLiteral("hello world") : QStringLiteral("before"))
        << c.button;
  }
}

TEST_F(ItemShare, AVideoWhoseTranscriptWasEmptiedIsSharedWithoutTheQuestion) {
  const CameraItem video = openOnVideo();
  page().taken().edited(video, 0, QStringLiteral("  "));
  page().taken().edited(video, 1, QString());
  run(page().taken().share(video));
  EXPECT_EQ(service.files, std::vector<QString>{video.path() + QStringLiteral("|video/mp4")});
}

// While it lives: no session bus, and a PATH with no opener on it, under
// the program's own routing of desktop links.
class BareDesktop {
 public:
  BareDesktop() : path_(qgetenv("PATH")), bus_(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                  hadBus_(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
    qputenv("PATH", QFile::encodeName(empty_.path()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    routeDesktopLinks();
  }
  ~BareDesktop() {
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    qputenv("PATH", path_);
    if (hadBus_) qputenv("DBUS_SESSION_BUS_ADDRESS", bus_);
    else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

 private:
  QTemporaryDir empty_;
  QByteArray path_, bus_;
  bool hadBus_;
};

// With nothing on the desktop to open a folder, Show in folder and Share
// (on the real share service) say so.
TEST_F(ItemShare, OnADesktopWithNothingToOpenFilesShowInFolderAndShareSaySo) {
  writePhoto(inCamera(QStringLiteral("p.jpg")));
  openPage();
  const CameraItem photo = items().front();
  BareDesktop desktop;
  std::unique_ptr<ShareService> real(makeShareServiceForTesting());
  EngineBinding::setServiceForTesting(ShareService::kRegistrarName, real.get());
  NotificationBar::show(window->page(), QStringLiteral("before"));
  run(page().taken().showFolder(photo));
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("Could not open the folder: Nothing on this system opens folders."));
  run(page().taken().share(photo));
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("Could not share it: Nothing on this system can share files."));
  EngineBinding::setServiceForTesting(ShareService::kRegistrarName, static_cast<ShareService*>(&service));
}

}  // namespace
}  // namespace kelvo::testing
