// The sound editor's page on a navigator offscreen, with real FFmpeg, real
// files in the working folder, the real draft store and the engine's
// silent sink: what the page's test programs share.
#pragma once

#include "ui/audio_edit_page.h"

#include "audio_engine.h"
#include "media_fixture.h"

#include "look/page_wheel.h"
#include "look/theme.h"
#include "navigator.h"
#include "overlay_host.h"
#include "services/media_drafts.h"
#include "theme_controller.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

using testing::run;
using testing::waitUntil;

class AudioEditPageTest : public testing::MediaTest {
 protected:
  static void SetUpTestSuite() {
    MediaTest::SetUpTestSuite();
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
    installPageWheel();
    run(AudioEngine::instance().initialize(AudioEngine::Output::silent));
  }
  void SetUp() override {
    root.resize(900, 900);
    OverlayHost::install(&root);
    navigator = new Navigator(&root);
    navigator->resize(root.size());
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    root.show();
    sound = makeTone(QStringLiteral("REC 1.m4a"), 3, 440);
  }
  void TearDown() override {
    while (navigator->canPop()) navigator->pop();
    if (answer) closedWith();
  }

  // Opens the editor on `path` and waits for its sound (or its error).
  AudioEditPage* open(const QString& path, SoundEditHooks::Keep keep = {}) {
    answer.emplace(editAudioRecording(navigator->current()->content(), path, std::move(keep)));
    auto* page = qobject_cast<AudioEditPage*>(navigator->current()->content());
    EXPECT_TRUE(page);
    EXPECT_TRUE(waitUntil([&] { return page->sound() || page->errorText(); }));
    return page;
  }
  // Runs a tool and waits for its job (and a possible second one) to end.
  static void act(AudioEditPage* page, const std::function<void()>& tool) {
    tool();
    EXPECT_TRUE(waitUntil([&] { return !page->busyText(); }));
  }
  static QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
  // What the page answered when it closed.
  std::optional<QString> closedWith() {
    QCoro::Task<std::optional<QString>> task = std::move(*answer);
    answer.reset();
    return run(std::move(task));
  }
  bool hasDraft() { return run(MediaDrafts::instance().load(QStringLiteral("audio_edit"), sound)).has_value(); }

  QWidget root;
  Navigator* navigator = nullptr;
  QString sound;
  std::optional<QCoro::Task<std::optional<QString>>> answer;
};

// What a keep of Done saw when it was called, and whether it fails.
struct KeepSeen {
  bool failing = false;
  int calls = 0;
  QString path;
  double seconds = 0;
  bool draftThere = false;
  bool folderThere = false;
};

inline QCoro::Task<void> noteKeep(std::shared_ptr<KeepSeen> seen, QString sound, QString path) {
  ++seen->calls;
  seen->path = path;
  seen->seconds = testing::secondsOf(path);
  seen->folderThere = QFileInfo::exists(AudioEditPage::workingFolderOf(sound));
  auto loading = MediaDrafts::instance().load(QStringLiteral("audio_edit"), sound);
  const std::optional<Json> draft = co_await std::move(loading);
  seen->draftThere = draft.has_value();
  if (seen->failing) throw std::runtime_error("The disk is full.");
}

}  // namespace kelvo
