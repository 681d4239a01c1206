// The sound editor's two strips: SoundWaveform, the zoomable waveform of the
// view window (drag to select, tap to move the play line, wheel or pinch to
// zoom), and SoundOverview, the whole sound with a frame around the view
// window (tap or drag to move it). Neither keeps sound state: the page owns
// the view, the selection and the play line, passes them in, and hears of
// changes through the callbacks. Both paint with SoundWavePainter, one
// vertical line per pixel column whatever the sound's length.
#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

using MsRange = std::pair<std::int64_t, std::int64_t>;
using Peaks = std::shared_ptr<const std::vector<float>>;

struct SoundWavePainter {
  Peaks peaks;
  int peaksPerSecond = 100;
  MsRange view{0, 1};
  std::int64_t playLine = 0;
  std::optional<MsRange> selection;
  std::optional<MsRange> window;
  QColor wave, selectionColour, playLineColour, background;

  void paint(QPainter& painter, QSizeF size) const;
  // Whether painting `next` differs from painting this (the peaks compared
  // by identity).
  bool shouldRepaint(const SoundWavePainter& next) const;
};

// What the page passes in; the same for both strips.
struct SoundStripInputs {
  Peaks peaks;
  int peaksPerSecond = 100;
  std::int64_t length = 0;
  MsRange view{0, 1};
  std::int64_t playLine = 0;
  std::optional<MsRange> selection;
};

class SoundWaveform final : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(MsRange)> onView;
    std::function<void(std::optional<MsRange>)> onSelect;
    std::function<void(std::int64_t)> onMove;
  };
  SoundWaveform(SoundStripInputs inputs, Callbacks callbacks, double height = 160, QWidget* parent = nullptr);
  void setInputs(SoundStripInputs inputs);
  const SoundStripInputs& inputs() const { return in_; }

  std::int64_t msAt(double x) const;
  double xOf(std::int64_t ms) const;
  void zoomTo(std::int64_t width, std::int64_t anchor, double x);

  // The gestures, as the mouse and touch events drive them.
  void dragStart(double x);
  void dragUpdate(double x);
  void pinchStart(double focalX);
  void pinchUpdate(double scale, double focalX);
  void gestureEnd();
  void wheel(double deltaY, double x);
  void tap(double x);

  QSize sizeHint() const override { return QSize(600, height_); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  double widthPx() const { return std::max(1.0, double(width())); }

  SoundStripInputs in_;
  Callbacks callbacks_;
  int height_;
  std::optional<std::int64_t> anchor_;
  std::optional<std::int64_t> pinchBase_;
  std::int64_t pinchAnchor_ = 0;
  bool pinching_ = false;
  bool moved_ = false;
  double pressX_ = 0;
  double pinchDistance_ = 0;
  bool touchPinched_ = false;  // this touch has pinched: no drag, no tap
};

class SoundOverview final : public QWidget {
  Q_OBJECT
 public:
  SoundOverview(SoundStripInputs inputs, std::function<void(MsRange)> onView, QWidget* parent = nullptr);
  void setInputs(SoundStripInputs inputs);
  // Centres the view window on `x`.
  void centreOn(double x);
  QSize sizeHint() const override { return QSize(600, 40); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  SoundStripInputs in_;
  std::function<void(MsRange)> onView_;
};

}  // namespace kelvo
