// The touch-and-hold loupe. A finger resting on the screen for the hold
// delay opens two round lenses, one above and one below it, that follow it
// and show the picture under it 1.5 times larger; over the focused text
// field a dark pill says what lifting the finger does. Lifting or
// cancelling the touch, a step of more than 18 before the lenses open, or
// scrolling by more than a sixth of the window's height ends the hold.
// Mouse and pen pointers never open the lenses. On release over a field the
// loupe copies the selection ("Release to copy", "Release to copy/paste")
// or pastes at the cursor ("Release to paste").
//
//   auto* loupe = new KelvoHoldLoupe(app, std::chrono::milliseconds(500));
#pragma once

#include "loupe_geometry.h"
#include "overlay_host.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <set>

class QAbstractScrollArea;
class QWindow;

namespace kelvo {

class Ticker;

// Pointer ids that other controls claim for themselves; the loupe opens no
// lenses for them.
class KelvoThumbLoupe {
 public:
  static std::set<int>& claimed();
};

// Paints one lens: the shadow and the rim are rendered once.
class LoupeLensPainter {
 public:
  explicit LoupeLensPainter(double ratio = 1.0);
  // The lens with its top-left corner at `corner`, showing `source`, the
  // picture of the square of side diameter / magnification round the focus.
  void paint(QPainter& painter, const QPointF& corner, const QImage& source) const;
  double ratio() const { return ratio_; }

 private:
  double ratio_;
  QImage shadow_;
  QPointF shadowOrigin_;
};

// The layer above everything that draws the lenses and the pill.
class LoupeLayer final : public OverlayEntry {
  Q_OBJECT
 public:
  explicit LoupeLayer(QWidget* parent = nullptr);
  void setFocusPoint(std::optional<QPointF> focus, const QImage& source);
  void setHint(std::optional<QString> hint);
  std::optional<QPointF> focusPoint() const { return focus_; }
  std::optional<QString> hint() const { return hint_; }
  bool grabbing() const { return grabbing_; }
  void setGrabbing(bool grabbing) { grabbing_ = grabbing; }
  int rebuilds() const { return rebuilds_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QPointF> focus_;
  std::optional<QString> hint_;
  QImage source_;
  bool grabbing_ = false;
  int rebuilds_ = 0;
  std::optional<LoupeLensPainter> lens_;
};

class KelvoHoldLoupe final : public QWidget {
  Q_OBJECT
 public:
  KelvoHoldLoupe(QWidget* child, std::chrono::milliseconds holdDelay, QWidget* parent = nullptr);
  ~KelvoHoldLoupe() override;

  QWidget* child() const { return child_; }
  LoupeLayer* layer() const { return layer_; }
  bool holding() const { return held_.has_value(); }
  std::optional<int> heldPointer() const { return held_; }
  bool magnifying() const { return focus_.has_value(); }
  std::optional<QPointF> focusPoint() const { return focus_; }
  std::optional<QString> hint() const { return hint_; }

  // A scroll update by `delta` in a view `viewportLength` long.
  void onScroll(double delta, double viewportLength);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void down(int id, const QPointF& at);
  void move(int id, const QPointF& at);
  void up(int id);
  void expire();
  void stop();
  void sayHint();
  void readClipboard();
  void release();
  void refreshSource();
  void watchScrolling(QAbstractScrollArea* area);
  std::optional<FieldUnderLoupe> fieldUnder(QWidget** field) const;

  QWidget* child_;
  std::chrono::milliseconds holdDelay_;
  QPointer<LoupeLayer> layer_;
  QPointer<QWindow> window_;
  std::optional<int> held_;
  std::optional<QPointF> last_;
  std::optional<QPointF> focus_;
  std::optional<QString> hint_;
  double scrolled_ = 0;
  bool canPaste_ = false;
  Ticker* holdTimer_;
  Ticker* hintTimer_;
};

}  // namespace kelvo
