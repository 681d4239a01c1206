// The crop page: a rectangle over the mirrored and turned video, dragged
// by its corners or as a whole while the video can play underneath. It
// borrows the editor's player and changes none of the editor's choices:
// "OK" answers the rectangle, "Remove crop" answers a result without one,
// "Cancel" and Back answer nothing.
#pragma once

#include "services/crop_geometry.h"

#include "kelvo/video_player/video_player_service.h"

#include <QAbstractButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

class RoundGlyphButton;

struct CropResult {
  std::optional<CropRect> rect;  // none: the crop is removed
};

class CropPage final : public QWidget {
  Q_OBJECT
 public:
  // `aspect` is the turned picture's; `shape` mirrors and turns the view.
  CropPage(VideoPlayer* player, double aspect, VideoViewShape shape, std::optional<CropRect> current,
           QWidget* parent = nullptr);
  ~CropPage() override;

  // Pushes the page on the navigator of `context` and answers its result.
  static QCoro::Task<std::optional<CropResult>> open(QWidget* context, VideoPlayer* player, double aspect,
                                                     VideoViewShape shape, std::optional<CropRect> current);

  const CropRect& rect() const { return rect_; }
  std::optional<CropGrip> grip() const { return grip_; }
  // The drag area (the box over the picture).
  QWidget* box() const { return box_; }
  QAbstractButton* okButton() const { return ok_; }
  QAbstractButton* removeButton() const { return remove_; }
  QAbstractButton* cancelButton() const { return cancel_; }
  RoundGlyphButton* playButton() const { return play_; }

  // Stops using the player (which is about to go): the page then shows its
  // last picture and plays nothing.
  void letGo();

  // The drag steps of the box, in its pixels.
  void grab(QPointF point);
  void drag(double dx, double dy);
  void release();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeBox();
  void changed();

  VideoPlayer* player_;
  double aspect_;
  CropRect rect_;
  std::optional<CropGrip> grip_;
  int subscription_ = 0;
  QWidget* area_ = nullptr;
  QWidget* box_ = nullptr;
  QWidget* view_ = nullptr;
  QWidget* painter_ = nullptr;
  QAbstractButton* ok_ = nullptr;
  QAbstractButton* remove_ = nullptr;
  QAbstractButton* cancel_ = nullptr;
  RoundGlyphButton* play_ = nullptr;
  QWidget* scrubber_ = nullptr;
};

}  // namespace kelvo
