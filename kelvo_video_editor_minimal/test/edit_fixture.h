// What the editor's tests share: the real playback services and FFmpeg
// runner published as the engine's, the page in a kit window, clips made
// with lavfi, frames read back with FFmpeg, picture comparison, and a
// scripted transcriber for the captions.
#pragma once

#include "media_fixture.h"
#include "kit_window.h"
#include "ui/video_edit_page.h"

#include "kelvo/audio_playback/audio_playback_service.h"
#include "kelvo/video_player/video_player_service.h"
#include "services/sound_editor_hooks.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo::testing {

class EditTest : public MediaTest {
 protected:
  EditTest();
  ~EditTest() override;

  // The editor on `path` pushed over a first page; its answer lands in
  // `answer` once it closes.
  VideoEditPage& openEditor(const QString& path);
  // Waits until the editor is open (or failed).
  bool waitOpen(VideoEditPage& page);
  bool closed() const { return editing_->closed; }
  const std::optional<QString>& answer() const { return editing_->answer; }

  // A frame of `video` at `seconds` (as FFmpeg shows it, rotation applied).
  QImage frameAt(const QString& video, double seconds);

  std::unique_ptr<KitWindow> window;

 private:
  std::unique_ptr<VideoPlaybackService> videos_;
  std::unique_ptr<AudioPlaybackService> sounds_;
  // What one opening's editor answered, shared with the coroutine that waits
  // for it: a route that ends after its test has gone writes here, never into
  // a destroyed fixture.
  struct Editing {
    bool closed = false;
    std::optional<QString> answer;
  };
  std::shared_ptr<Editing> editing_ = std::make_shared<Editing>();
};

// The mean difference of two pictures per channel (0..255), both scaled to
// 48 × 48 first.
double pictureDifference(const QImage& a, const QImage& b);

// Answers what it is told, after `release` when given.
class ScriptedTranscriber final : public ChunkedTranscriber {
 public:
  std::optional<QString> problemText;
  std::vector<TimedWords> words;
  std::optional<QString> failure;
  std::vector<int> steps{0, 40, 100};
  std::shared_ptr<bool> release;  // none: at once
  int runs = 0;

  QCoro::Task<std::optional<QString>> problem() override;
  QCoro::Task<std::vector<TimedWords>> transcribeTimed(QString path, std::function<void(int)> onProgress) override;
};

}  // namespace kelvo::testing
