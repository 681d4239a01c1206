// The sound preview of a recording, wherever one is previewed (its card,
// the media viewer): a play or pause button, a seek slider over the length
// in milliseconds and the line "Recording · 0:07 / 1:30", on a tinted box.
// Its player comes from the audio playback service (the one route of every
// sound) and follows the player's reports while the preview is there; it
// goes with the preview. Without a service it stays at 0:00 / 0:00 with its
// button and slider disabled; when the file cannot be played, the same, and
// its line says why ("Could not play it: " and the reason).
#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QSlider;

namespace kelvo {

class AudioPlayer;
class IconButton;

class AudioPreview final : public QWidget {
  Q_OBJECT
 public:
  explicit AudioPreview(QString path, QWidget* parent = nullptr);
  ~AudioPreview() override;

  const QString& path() const { return path_; }
  IconButton* playButton() const { return button_; }
  QSlider* slider() const { return slider_; }
  QLabel* timesLabel() const { return times_; }
  // True once the player has loaded the file.
  bool ready() const { return ready_; }
  // True until the loading has ended, whether the file loaded or not.
  bool loading() const { return loading_; }

  // Pauses while playing, else plays from the current position.
  void toggle();

 private:
  static QCoro::Task<void> load(AudioPreview* self, QString path);
  void heard();
  void refresh();
  void seek(int millis);

  QString path_;
  std::unique_ptr<AudioPlayer> player_;
  std::vector<int> subscriptions_;
  std::chrono::milliseconds position_{0};
  std::chrono::milliseconds duration_{0};
  bool playing_ = false;
  bool ended_ = false;
  bool ready_ = false;
  bool loading_ = true;
  bool showing_ = false;  // the slider is being set, not dragged
  std::optional<QString> problem_;  // why the file cannot be played

  IconButton* button_;
  QSlider* slider_;
  QLabel* times_;
};

}  // namespace kelvo
