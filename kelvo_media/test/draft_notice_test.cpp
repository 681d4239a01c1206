// Every draft kept aside is told once, at the next screen that can tell
// it, whoever kept it aside: the drafts store as it reads one, or the
// start's clean-up before any editor opens (a cut sound draft).
#include "services/media_drafts.h"
#include "ui/draft_notice.h"

#include "app_folders.h"
#include "banner_log.h"
#include "overlay_host.h"
#include "stored_drafts.h"
#include "temporary_leftovers.h"
#include "test_support.h"
#include "worker.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kelvo {
namespace {

using testing::run;
using testing::waitUntil;

// A screen in a window of its own, telling the drafts kept aside.
std::unique_ptr<QWidget> screenTelling() {
  auto root = std::make_unique<QWidget>();
  root->resize(480, 640);
  OverlayHost::install(root.get());
  root->show();
  tellWhenDraftsKeptAside(root.get());
  return root;
}

TEST(DraftNotice, ADraftKeptAsideIsToldOnceByTheNextScreenWhoeverKeptItAside) {
  const QString drafts = AppFolders::join(AppFolders::applicationSupport(), QStringLiteral("drafts"));
  struct Case {
    const char* name;
    const char* kind;
    std::function<void(const QString& source)> keepAside;
  };
  const Case cases[] = {
      {"the start's clean-up, a cut sound draft", MediaDrafts::kSoundEdit,
       [&](const QString&) { (void)run(onWorker([drafts] { return keepUnreadableDraftsAside(drafts); })); }},
      {"the drafts store, as it reads the draft", MediaDrafts::kFilter,
       [](const QString& source) { EXPECT_FALSE(run(MediaDrafts::instance().load(QStringLiteral("filter"), source))); }},
  };
  (void)MediaDrafts::instance().takeKeptAside();  // no earlier test's
  for (const bool screenFirst : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (screenFirst ? ", a screen showing" : ", no screen yet"));
      testing::forgetBanners();
      const QString source = QStringLiteral("/home/me/Music/Interview %1.m4a").arg(screenFirst);
      const QString file = testing::placeDraft(QString::fromLatin1(c.kind), source, R"({"work": "/home/me/wo)");
      std::unique_ptr<QWidget> screen;
      if (screenFirst) screen = screenTelling();
      c.keepAside(source);
      ASSERT_EQ(testing::keptCopiesOf(file).size(), 1);
      const QString copy = testing::keptCopiesOf(file).front();
      if (!screenFirst) screen = screenTelling();
      EXPECT_TRUE(waitUntil([&] {
        return testing::lastBanner().value_or(QString()).contains(testing::keptAsideNotice(copy));
      })) << testing::lastBanner().value_or(QString()).toStdString();

      // Told once: the next screen has nothing more to tell.
      testing::forgetBanners();
      const std::unique_ptr<QWidget> next = screenTelling();
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      EXPECT_TRUE(testing::bannersShown().isEmpty()) << testing::bannersShown().join('|').toStdString();
      QFile::remove(copy);
    }
  }
}

}  // namespace
}  // namespace kelvo
