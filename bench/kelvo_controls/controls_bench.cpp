// One displayed frame of the kit's animated layers on a 1280 x 720 frame,
// on one core: the selfie frame's ring (its region of the window painted
// again with the band's picture copied under it), and the hold loupe's two
// lenses with the picture taken from the frame under the finger. A frame at
// 60 Hz has 16.7 ms.
#include "selfie/electric_hole.h"
#include "selfie/selfie_frame.h"
#include "selfie/selfie_plan.h"
#include "selfie/thumb_loupe.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace kelvo {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

QImage frameImage(double ratio) {
  QImage image((QSizeF(kWidth, kHeight) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  QPainter p(&image);
  QLinearGradient shade(0, 0, kWidth, kHeight);
  shade.setColorAt(0, QColor(30, 60, 90));
  shade.setColorAt(1, QColor(200, 160, 90));
  p.fillRect(QRectF(0, 0, kWidth, kHeight), shade);
  for (int i = 0; i < 40; ++i) p.fillRect(QRectF(i * 32, (i * 53) % kHeight, 24, 24), QColor(240, 240, 240));
  return image;
}

// The ring's region of the window: the band's picture copied, then the
// ring painted at the next clock value.
void BM_SelfieRingFrame(benchmark::State& state) {
  const double ratio = static_cast<double>(state.range(0));
  ScreenMetrics metrics;
  metrics.size = QSizeF(kWidth, kHeight);
  const SelfiePlan plan = selfiePlan(metrics);
  QImage window = frameImage(ratio);
  QImage band((QSizeF(kWidth, kHeight) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  band.setDevicePixelRatio(ratio);
  band.fill(Qt::transparent);
  {
    QPainter p(&band);
    SelfieBand::paintBand(p, QSizeF(kWidth, kHeight), {plan, 0, QColor::fromRgba(KelvoSelfieFrame::kTan)});
  }
  HolePainter ring(plan.radius, plan.ringRadius, plan.found, ratio);
  const QRect square = plan.ringSquare().toAlignedRect().intersected(QRect(0, 0, kWidth, kHeight));
  double t = 0;
  for (auto _ : state) {
    QPainter p(&window);
    p.setClipRect(square);
    p.drawImage(0, 0, band);
    ring.paint(p, plan.centre, t);
    p.end();
    t = std::fmod(t + 1.0 / (60 * 6.8), 1.0);
    benchmark::DoNotOptimize(window.constBits());
  }
  state.counters["ms_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SelfieRingFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Two lenses following the finger: the picture under it taken from the
// frame, then both lenses painted over the frame.
void BM_LoupeLensesFrame(benchmark::State& state) {
  const double ratio = static_cast<double>(state.range(0));
  const QImage frame = frameImage(ratio);
  QImage window = frame;
  const LoupeLensPainter lens(ratio);
  const double side = LoupeSizes::kDiameter / LoupeSizes::kMagnification;
  double x = 200;
  for (auto _ : state) {
    const QPointF focus(x, 400);
    const QRect region = QRectF(focus - QPointF(side / 2, side / 2), QSizeF(side, side)).toAlignedRect();
    QImage source = frame.copy(QRect((QPointF(region.topLeft()) * ratio).toPoint(), (QSizeF(region.size()) * ratio).toSize()));
    source.setDevicePixelRatio(ratio);
    QPainter p(&window);
    const double left = lensLeft(focus.x(), kWidth);
    // The two lenses' old and new places are painted again.
    p.setClipRect(QRectF(left - 20, upperLensTop(focus.y()) - 20, LoupeSizes::kDiameter + 40, 600));
    p.drawImage(0, 0, frame);
    lens.paint(p, QPointF(left, upperLensTop(focus.y())), source);
    lens.paint(p, QPointF(left, lowerLensTop(focus.y())), source);
    p.end();
    x = x > 1000 ? 200 : x + 3;
    benchmark::DoNotOptimize(window.constBits());
  }
  state.counters["ms_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoupeLensesFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What the ring would cost without its pre-rendered layers: everything,
// blurs included, made afresh (a new painter each frame).
void BM_SelfieRingUncached(benchmark::State& state) {
  ScreenMetrics metrics;
  metrics.size = QSizeF(kWidth, kHeight);
  const SelfiePlan plan = selfiePlan(metrics);
  QImage window = frameImage(1);
  double t = 0;
  for (auto _ : state) {
    HolePainter ring(plan.radius, plan.ringRadius, plan.found, 1);
    QPainter p(&window);
    ring.paint(p, plan.centre, t);
    p.end();
    t = std::fmod(t + 1.0 / (60 * 6.8), 1.0);
  }
}
BENCHMARK(BM_SelfieRingUncached)->Unit(benchmark::kMillisecond);

// The band drawn afresh at 1280 x 720 (only when its inputs change).
void BM_SelfieBandRender(benchmark::State& state) {
  ScreenMetrics metrics;
  metrics.size = QSizeF(kWidth, kHeight);
  const SelfiePlan plan = selfiePlan(metrics);
  QImage band(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    band.fill(Qt::transparent);
    QPainter p(&band);
    SelfieBand::paintBand(p, QSizeF(kWidth, kHeight), {plan, 0, QColor::fromRgba(KelvoSelfieFrame::kTan)});
  }
}
BENCHMARK(BM_SelfieBandRender)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
