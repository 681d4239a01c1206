// The image editor on a 4000 x 3000 photo, offscreen at 1280 x 800. Each
// frame is timed from the input event to the end of the paint it causes,
// 200 of them, reported as the median and the worst:
// - a pen stroke's next frame while drawing (60 Hz leaves 16.7 ms), beside
//   the reference of a plain widget drawing the photo again every frame;
// - undo and redo of each kind of step (stroke, text, crop, tune, filter);
// and the export of the photo with 50 strokes and 5 text layers.
#include "bench_support.h"

#include "image_editor_view.h"
#include "model/document_export.h"
#include "ui/editor_canvas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kelvo {
namespace {

// The undo benchmark splits this count into 100 undos and 100 redos.
constexpr int kFrames = 200;

// Built on the first call and shared from then on, so callers get a reference to one picture that
// must stay unchanged.
const QImage& bigPhoto() {
  static const QImage photo = [] {
    QImage image = bench::gradientPhoto(QSize(4000, 3000));
    QPainter p(&image);
    // The squares put hard edges on the smooth gradient. Their places come from remainders, so
    // each run draws the same picture: for i = 11, x is 4367 % 4000 = 367 and y is 2321.
    for (int i = 0; i < 400; ++i) p.fillRect(QRect((i * 397) % 4000, (i * 211) % 3000, 60, 60), QColor((i * 37) % 255, 200, 90));
    return image;
  }();
  return photo;
}

// Encoded once and kept, so neither opening the editor again nor the export loop pays for making
// the JPEG.
const QByteArray& bigJpeg() {
  static const QByteArray bytes = [] {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(bigPhoto());
    return out;
  }();
  return bytes;
}

struct Figures {
  double median = 0;
  double worst = 0;
};

// Takes its own copy because it sorts. The list must not be empty. With an even count the median
// is the upper of the two middle values: for 200 samples, index 100, the 101st smallest.
Figures figuresOf(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples.back()};
}

// Counters are assigned, not added up, so when a benchmark runs several iterations the last one's
// figures are the ones shown.
void report(benchmark::State& state, const char* name, const Figures& figures) {
  state.counters[std::string(name) + "_median_ms"] = figures.median;
  state.counters[std::string(name) + "_worst_ms"] = figures.worst;
}

// One frame: the input, then the paint it causes, done at once.
double timedFrame(QWidget* painted, const std::function<void()>& input) {
  QElapsedTimer timer;
  timer.start();
  input();
  // An update() would only queue the paint for the event loop, and the timer would stop before it
  // ran.
  painted->repaint();
  return timer.nsecsElapsed() / 1e6;
}

// The editor shown on the photo once decoded; nothing when the decode never
// ends.
std::unique_ptr<ImageEditorView> openedView() {
  auto view = std::make_unique<ImageEditorView>(bigJpeg(), ImageEditorConfig{}, ImageEditorCallbacks{});
  view->resize(1280, 800);
  view->show();
  // Callers must check for null and skip the benchmark.
  if (!bench::waitUntil([&] { return view->isDecoded(); })) return nullptr;
  // Handles what the decode left in the event queue, so that it does not land in the first timed
  // frame.
  QCoreApplication::processEvents();
  return view;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at) {
  // The second button argument is the buttons still held after the event: none on release, the
  // left one on press and while dragging.
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// The library's own time covers a whole iteration, with opening and cancelling the paint editor;
// the cost of one frame is in the counters.
void BM_PenStrokeFrame(benchmark::State& state) {
  auto view = openedView();
  if (!view) {
    state.SkipWithError("the photo was not decoded");
    return;
  }
  EditorCanvas* canvas = view->canvas();
  for (auto _ : state) {
    view->openPaintEditor();
    // Paints the newly opened editor once outside the samples.
    canvas->repaint();
    std::vector<double> samples;
    sendMouse(canvas, QEvent::MouseButtonPress, QPointF(200, 300));
    for (int i = 0; i < kFrames; ++i) {
      // A wave from x = 200 to 996 and y between 180 and 420. All 200 samples belong to one
      // growing stroke, so a cost that rises with its length would show in the worst figure.
      const QPointF at(200 + i * 4, 300 + 120 * std::sin(i / 15.0));
      samples.push_back(timedFrame(canvas, [&] { sendMouse(canvas, QEvent::MouseMove, at); }));
    }
    sendMouse(canvas, QEvent::MouseButtonRelease, QPointF(1000, 300));
    view->cancelEditor();
    report(state, "frame", figuresOf(samples));
  }
}
BENCHMARK(BM_PenStrokeFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference: a plain widget that draws the whole photo, fitted, on
// every frame.
class PlainPicture : public QWidget {
 public:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The height limits the fit: at 1280 x 616 the 4000 x 3000 photo becomes about 821 x 616.
    const QSizeF fitted = QSizeF(bigPhoto().size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF(0, 0), fitted), bigPhoto());
  }
};

void BM_ReferencePlainFullRedraw(benchmark::State& state) {
  PlainPicture widget;
  widget.resize(1280, 616);
  widget.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    std::vector<double> samples;
    for (int i = 0; i < kFrames; ++i) samples.push_back(timedFrame(&widget, [] {}));
    report(state, "frame", figuresOf(samples));
  }
}
BENCHMARK(BM_ReferencePlainFullRedraw)->Iterations(1)->Unit(benchmark::kMillisecond);

// Makes one step of the given kind in `view`.
void makeStep(ImageEditorView* view, int kind) {
  // The numbers must keep the order of the names in BM_UndoRedo and the range it is registered
  // with. Stroke and text are added directly as layers, in the photo's own pixels; the other kinds
  // open their editor, change one control found by its object name, and apply.
  switch (kind) {
    case 0:
      view->addLayer(std::make_shared<const EditorLayer>(strokeFromPicturePoints(
          {QPointF(500, 500), QPointF(1500, 900), QPointF(2500, 600)}, {Qt::red, 24}, PaintMode::pen)));
      break;
    case 1:
      view->addLayer(std::make_shared<const EditorLayer>(textLayerAt({QStringLiteral("A label")}, {2000, 1500})));
      break;
    case 2:
      view->openCropRotateEditor();
      QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("crop-ratio-16*9")), Qt::LeftButton);
      view->applyEditor();
      break;
    case 3:
      view->openTuneEditor();
      view->findChild<QSlider*>(QStringLiteral("tune-slider"))->setValue(40);
      view->applyEditor();
      break;
    case 4:
      view->openFilterEditor();
      QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("filter-sepia")), Qt::LeftButton);
      view->applyEditor();
      break;
  }
}

void BM_UndoRedo(benchmark::State& state) {
  const int kind = int(state.range(0));
  static const char* const names[] = {"stroke", "text", "crop", "tune", "filter"};
  state.SetLabel(names[kind]);
  auto view = openedView();
  if (!view) {
    state.SkipWithError("the photo was not decoded");
    return;
  }
  makeStep(view.get(), kind);
  EditorCanvas* canvas = view->canvas();
  // The new step's first paint is kept out of the samples.
  canvas->repaint();
  for (auto _ : state) {
    std::vector<double> undo;
    std::vector<double> redo;
    // Each redo puts the step back, so the next undo has one to take away.
    for (int i = 0; i < kFrames / 2; ++i) {
      undo.push_back(timedFrame(canvas, [&] { view->undo(); }));
      redo.push_back(timedFrame(canvas, [&] { view->redo(); }));
    }
    report(state, "undo", figuresOf(undo));
    report(state, "redo", figuresOf(redo));
  }
}
BENCHMARK(BM_UndoRedo)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Export50Strokes5Texts(benchmark::State& state) {
  EditorDocument document;
  document.picture = bigPhoto();
  for (int i = 0; i < 50; ++i) {
    std::vector<std::optional<QPointF>> points;
    // Points run from x = 100 to 3640, and the lowest stroke stays above y = 2836, inside the
    // photo.
    for (int k = 0; k < 60; ++k) points.push_back(QPointF(100 + k * 60, 100 + i * 55 + 40 * std::sin(k / 5.0)));
    // The hue ends at 49 * 7 = 343, within the 0 to 359 that fromHsv accepts.
    document.layers.push_back(std::make_shared<const EditorLayer>(
        strokeFromPicturePoints(points, {QColor::fromHsv(i * 7, 200, 230), 20}, PaintMode::pen)));
  }
  for (int i = 0; i < 5; ++i) {
    TextLayer text{QStringLiteral("Text layer %1").arg(i), Qt::AlignHCenter, Qt::white, Qt::black,
                   TextBackgroundMode::backgroundAndColour, 1.0 + i * 0.3};
    document.layers.push_back(std::make_shared<const EditorLayer>(
        movedLayer(textLayerAt(text, {800.0 + i * 600, 600.0 + i * 450}), {800.0 + i * 600, 600.0 + i * 450}, 1, i * 10.0)));
  }
  document.tune.brightness = 0.1;
  document.filter = QStringLiteral("vivid");
  for (auto _ : state) {
    // The document is built before the loop, so only the export is timed.
    const QByteArray bytes = exportDocument(document, {}, OutputSettings{}, bigJpeg());
    benchmark::DoNotOptimize(bytes.constData());
  }
}
BENCHMARK(BM_Export50Strokes5Texts)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
