// The selfie frame: wraps a screen and, while lit, paints a bright band
// round its edges, a black bar across the top, an animated electric ring
// round the camera cut-out (or round a lens it draws at the top centre) and
// the words "Kelvo" and "Norra" beside a ring on the top edge. It narrows
// the content's safe area to the inside of the band, lets every touch
// through, and while any frame is lit asks the platform to hide the top
// system bar.
//
//   auto* frame = new KelvoSelfieFrame(page);
//   frame->setOn(cameraOpen && showElectricEye);
#pragma once

#include "selfie_plan.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace kelvo {

class HolePainter;

// Holds the request to hide the top system bar while its flag is set.
class FullScreenHold {
 public:
  FullScreenHold() = default;
  ~FullScreenHold() { hold(false); }
  FullScreenHold(const FullScreenHold&) = delete;
  FullScreenHold& operator=(const FullScreenHold&) = delete;

  void hold(bool value);
  bool held() const { return held_; }

  // Holders whose flag is set, process-wide.
  static int count();
  // Where requests go: hide true asks for only the bottom bar, false for
  // edge to edge. A desktop window ignores them (the default).
  static void setPlatformRequest(std::function<void(bool hide)> request);

 private:
  bool held_ = false;
};

// The band painter's layer: repaints only when one of its inputs changes.
class SelfieBand final : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    SelfiePlan plan;
    double bottomInset = 0;
    QColor colour;
    bool operator==(const Inputs&) const = default;
  };
  explicit SelfieBand(QWidget* parent = nullptr);
  void setInputs(const Inputs& inputs);
  const Inputs& inputs() const { return inputs_; }
  int paints() const { return paints_; }

  // How often the band was drawn (not copied).
  // Paints the band, the top bar and the words for `inputs` on a canvas.
  static void paintBand(QPainter& painter, const QSizeF& canvas, const Inputs& inputs);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Inputs inputs_;
  QImage cache_;
  bool cacheValid_ = false;
  int paints_ = 0;
};

// The ring's layer: its own clock, 6800 ms a turn.
class ElectricHole final : public QWidget {
  Q_OBJECT
 public:
  explicit ElectricHole(QWidget* parent = nullptr);
  ~ElectricHole() override;
  void setRing(double radius, double ringRadius, bool found);
  // The ring's centre in the layer's own coordinates (the layer covers the
  // ring's square rounded out to whole pixels).
  void setCentre(const QPointF& centre);
  // Stops the clock where it is, or lets it run again.
  void setAnimationsDisabled(bool disabled);
  bool running() const;
  double clock() const { return t_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_ = 7;
  double ringRadius_ = 22.4;
  bool found_ = false;
  double t_ = 0;
  std::optional<QPointF> centre_;
  QVariantAnimation* clock_;
  std::unique_ptr<HolePainter> painter_;
};

class KelvoSelfieFrame final : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kTan = 0xFFF5D3A3;

  explicit KelvoSelfieFrame(QWidget* child, std::optional<QColor> colour = std::nullopt, QWidget* parent = nullptr);

  void setOn(bool on);
  bool on() const { return on_; }
  // The screen's metrics; without them the frame's own size with no
  // padding, no insets and no cut-out (the desktop case), animations off
  // when the desktop asks so.
  void setMetrics(std::optional<ScreenMetrics> metrics);
  ScreenMetrics metrics() const;
  // The plan while lit.
  std::optional<SelfiePlan> plan() const;
  // What the content sees: narrowed while lit, else unchanged. The content
  // fills the frame and gets this padding as its contents margins, so its
  // layout stays inside the band.
  ScreenMetrics contentMetrics() const;
  // The metrics of the nearest frame above `content`, if any.
  static std::optional<ScreenMetrics> metricsFor(const QWidget* content);

  QWidget* child() const { return child_; }
  SelfieBand* band() const { return band_; }
  ElectricHole* ring() const { return ring_; }
  bool holding() const { return hold_.held(); }

 signals:
  void contentMetricsChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  QWidget* child_;
  std::optional<QColor> colour_;
  bool on_ = false;
  std::optional<ScreenMetrics> metrics_;
  SelfieBand* band_;
  ElectricHole* ring_;
  FullScreenHold hold_;
  ScreenMetrics lastContent_;
};

}  // namespace kelvo
