// The media editor's preview: a black box with the main picture (the video
// player's view, or the still photo), the photo overlays visible at the
// playhead, and in crop mode the crop overlay with its bar; and the
// transport row under it.
#pragma once

#include "services/media_edit_model.h"
#include "ui/crop_overlay.h"
#include "ui/media_edit_timeline.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

namespace kelvo {

class IconButton;
class MediaEditPlayback;

class MediaEditPreview final : public QWidget {
  Q_OBJECT
 public:
  struct Hooks {
    // Crop mode's bar: Reset and Done; `onCrop` each proposed rectangle.
    std::function<void()> reset;
    std::function<void()> done;
    std::function<void(CropRect)> onCrop;
  };
  MediaEditPreview(EditProject* project, TimelineView* view, MediaEditPlayback* playback, Hooks hooks,
                   QWidget* parent = nullptr);

  // The page's rebuild: what shows follows the project, the playhead and crop mode.
  void refresh(bool cropping, const CropRect& crop);

  // What shows now, for tests: "player", "still", or the fallback text.
  QString showing() const { return showing_; }
  // The icon drawn above the fallback text, or empty.
  QString fallbackGlyph() const { return fallbackGlyph_; }
  CropOverlay* cropOverlay() const { return cropOverlay_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* doneButton() const { return done_; }
  // The overlays painted over the picture now, lowest first.
  const std::vector<TrackRef>& overlaysShown() const { return overlays_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QRectF pictureArea() const;

  EditProject* project_;
  TimelineView* view_;
  MediaEditPlayback* playback_;
  Hooks hooks_;
  QWidget* videoView_ = nullptr;
  // The generation of the video player the view shows (0: none).
  std::uint64_t viewOf_ = 0;
  QWidget* layers_ = nullptr;
  CropOverlay* cropOverlay_ = nullptr;
  QWidget* cropBar_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* done_ = nullptr;
  QLabel* fallback_ = nullptr;
  QString showing_;
  QString fallbackGlyph_;
  std::vector<TrackRef> overlays_;
  bool cropping_ = false;
};

// −5 s, Play or Pause, +5 s and the time text.
class MediaEditTransport final : public QWidget {
  Q_OBJECT
 public:
  MediaEditTransport(EditProject* project, TimelineView* view, MediaEditPlayback* playback, QWidget* parent = nullptr);
  void refresh();
  IconButton* backButton() const { return back_; }
  IconButton* playButton() const { return play_; }
  IconButton* forwardButton() const { return forward_; }
  QLabel* timeText() const { return time_; }

 private:
  EditProject* project_;
  TimelineView* view_;
  MediaEditPlayback* playback_;
  IconButton* back_;
  IconButton* play_;
  IconButton* forward_;
  QLabel* time_;
};

}  // namespace kelvo
