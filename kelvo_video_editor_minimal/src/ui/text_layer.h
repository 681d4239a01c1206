// The text overlays over the preview: each drawn bold and centred on its
// place, at most 0.9 of the layer's width, on a box of its colour when
// boxed and with a soft shadow when not; a tap on one asks to change it,
// a drag moves it. The same drawing makes the export picture, straight
// from the overlays, so what "Done" lays over the video is what the
// preview showed.
#pragma once

#include "services/video_edit_state.h"

#include <QByteArray>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

// Where one overlay's box lies on a layer of `size`.
QRectF captionBox(const Caption& caption, QSizeF size);
// Draws every overlay, later ones over earlier ones, on a layer of `size`.
void drawCaptions(QPainter& painter, QSizeF size, const std::vector<Caption>& texts);

// The ratio the export picture of a layer of `size` is drawn at:
// max(1, 1920 / the longer side).
double wordsPictureRatio(QSizeF size);
// The overlays on transparency as a 32-bit TGA at that ratio; nothing
// without overlays. Throws std::runtime_error when it cannot be made.
std::optional<QByteArray> wordsPicture(const std::vector<Caption>& texts, QSizeF size);

class TextLayer final : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(int index)> onTap;
    // While dragging: the overlay's new centre, clamped to 0..1.
    std::function<void(int index, double x, double y)> onMove;
    std::function<void(int index)> onDragEnd;
  };
  TextLayer(Actions actions, QWidget* parent = nullptr);

  void setTexts(std::vector<Caption> texts);
  // Taps and drags are off while busy.
  void setActive(bool active) { active_ = active; }
  // The overlay under `point`, the topmost first, or none.
  std::optional<int> textAt(QPointF point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Actions actions_;
  std::vector<Caption> texts_;
  bool active_ = true;
  std::optional<int> held_;
  QPointF last_;
  bool dragged_ = false;
};

}  // namespace kelvo
