// Sharing an item: the offer to copy a video's transcript first, answered
// with each of its buttons, and the file handed to the share service.
#include "home_test_support.h"

#include "background.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kelvo::testing
