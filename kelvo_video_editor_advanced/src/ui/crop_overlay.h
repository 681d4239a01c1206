// The crop tool's overlay over the main video's preview: the crop
// rectangle drawn over the picture, the picture outside it dimmed, and four
// round grips at its corners. It keeps no crop of its own: each drag
// proposes a new rectangle to the page, which rebuilds the overlay with the
// rectangle it keeps (setCrop) for the drag to follow the pointer.
#pragma once

#include "services/media_edit_model.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace kelvo {

// The picture's box inside a space, keeping `aspect` (width / height), centred.
QRectF pictureBox(const QSizeF& space, double aspect);
// The picture's box in the crop tool's space: as pictureBox, kept half a
// grip in from every side, so that the grips and the border of a crop that
// reaches the picture's edges show whole, never under what lies beside.
QRectF croppingBox(const QSizeF& space, double aspect);
// A crop in fractions placed on a picture box in pixels.
QRectF cropOnScreen(const CropRect& crop, const QRectF& box);

enum class CropCorner { topLeft, topRight, bottomLeft, bottomRight };

// The crop after a grip moved by (mx, my) fractions of the picture: the two
// edges that meet at the corner move, each kept inside the picture and at
// least CropRect::kMinSide from the opposite edge.
CropRect dragCorner(const CropRect& crop, CropCorner corner, double mx, double my);

// Dims the picture box outside the crop (black at 54 %); nothing outside
// the box is painted.
class CropDimPainter {
 public:
  CropDimPainter(QRectF crop, QRectF box) : crop_(crop), box_(box) {}
  void paint(QPainter& painter, const QSizeF& size) const;
  bool shouldRepaint(const CropDimPainter& old) const { return old.crop_ != crop_ || old.box_ != box_; }

 private:
  QRectF crop_;
  QRectF box_;
};

class CropGrip;

class CropOverlay final : public QWidget {
  Q_OBJECT
 public:
  using Change = std::function<void(CropRect)>;
  CropOverlay(CropRect crop, double aspect, Change onChange, QWidget* parent = nullptr);

  // The page's rebuild with the rectangle it keeps (and the player's aspect).
  void setCrop(CropRect crop);
  void setAspect(double aspect);
  const CropRect& crop() const { return crop_; }

  // The picture's box in the overlay (croppingBox) and the crop on it.
  QRectF box() const;
  QRectF cropRect() const;
  // The grips: top-left, top-right, bottom-left, bottom-right.
  const std::array<CropGrip*, 4>& grips() const { return grips_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class CropGrip;
  void dragged(CropCorner corner, QPointF movement);
  void placeGrips();

  CropRect crop_;
  double aspect_;
  Change onChange_;
  std::optional<CropDimPainter> painted_;
  std::array<CropGrip*, 4> grips_{};
};

// A 28 x 28 grip showing a 16 px white disc with a dark rim; takes the
// pointer over its whole square.
class CropGrip final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 28;
  CropGrip(CropCorner corner, CropOverlay* overlay);
  CropCorner corner() const { return corner_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CropCorner corner_;
  CropOverlay* overlay_;
  std::optional<QPointF> last_;
};

}  // namespace kelvo
