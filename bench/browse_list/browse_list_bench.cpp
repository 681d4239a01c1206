// Scrolling the home screen's compact grid over a roll of 10,000 photos, in a
// 1280 x 800 window: every frame timed from the wheel event to the end of the
// paint it causes, through ten passes down and up the whole list, with the
// resident size after the first pass and after the tenth. Beside it, the same
// script over a plain QScrollArea holding one widget per photo in a grid of
// the same cells (each drawing one shared, already decoded picture): what a
// list that makes widgets only for the rows in view gains over one that
// makes them all. The photos are 800 x 600 JPEGs, hard links to one file.
#include "ui/camera_page.h"
#include "ui/browse_list.h"
#include "ui/browse_rows.h"
#include "ui/camera_tile.h"
#include "ui/media_browsing.h"
#include "ui/taken_items.h"

#include "services/camera_roll.h"
#include "services/camera_settings.h"

#include "bench_support.h"
#include "navigator.h"
#include "overlay_host.h"
#include "preferences.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace kelvo {
namespace {

constexpr int kItems = 10'000;
// Ten passes; KELVO_BENCH_PASSES sets fewer for a quick look or a profile.
const int kPasses = qEnvironmentVariableIsSet("KELVO_BENCH_PASSES") ? qEnvironmentVariableIntValue("KELVO_BENCH_PASSES") : 10;
constexpr int kNotches = 4;  // wheel notches per frame: a quick flick
const QSize kWindow(1280, 800);

QByteArray smallPhoto() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  bench::gradientPhoto(QSize(800, 600)).save(&buffer, "JPEG", 90);
  return bytes;
}

// The roll as stored: one photo every two hours, newest first.
const QString& storedRoll() {
  static const QString text = [] {
    QDir().mkpath(bench::cameraFolder());
    const QString original = bench::home() + QStringLiteral("/photo.jpg");
    QFile file(original);
    file.open(QIODevice::WriteOnly);
    file.write(smallPhoto());
    file.close();
    Json list = Json::array();
    const std::int64_t newest = 1'717'200'000'000;  // June 2024, in milliseconds
    for (int i = 0; i < kItems; ++i) {
      const QString path = bench::cameraFolder() + QStringLiteral("/Kelvo %1.jpg").arg(i, 5, 10, QLatin1Char('0'));
      std::filesystem::create_hard_link(original.toStdString(), path.toStdString());
      list.push_back(CameraItem(path, lastComponent(path), QStringLiteral("image/jpeg"), CameraKind::photo,
                                (newest - std::int64_t(i) * 2 * 3600 * 1000) * 1000)
                         .toJson());
    }
    return QString::fromStdString(list.dump());
  }();
  return text;
}

double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Counts the paint events any widget gets.
class PaintCounter final : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) ++paints;
    return false;
  }
};

struct Figures {
  std::vector<double> framesMs;
  int unpainted = 0;
  double firstPassMb = 0;
  double lastPassMb = 0;
};

// Wheels `area` down to its end and back up, kPasses times in all.
Figures scrollPasses(QAbstractScrollArea* area, QWidget* window) {
  Figures figures;
  QScrollBar* bar = area->verticalScrollBar();
  QWidget* viewport = area->viewport();
  const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
  PaintCounter counter;
  for (int pass = 0; pass < kPasses; ++pass) {
    const bool down = pass % 2 == 0;
    while (down ? bar->value() < bar->maximum() : bar->value() > bar->minimum()) {
      QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, (down ? -120 : 120) * kNotches), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      const int before = counter.paints;
      QElapsedTimer clock;
      clock.start();
      QCoreApplication::sendEvent(viewport, &wheel);
      // The frame: what the scroll posted (new rows, deletions, the update
      // request) handled, and the window painted.
      QCoreApplication::processEvents();
      if (counter.paints == before) {
        window->repaint();
        if (counter.paints == before) ++figures.unpainted;
      }
      figures.framesMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    if (pass == 0) figures.firstPassMb = residentMb();
  }
  figures.lastPassMb = residentMb();
  return figures;
}

// The browse list's 99th-percentile frame, for the ratio beside it.
double browseP99 = 0;

void report(benchmark::State& state, const char* view, Figures figures) {
  std::vector<double>& frames = figures.framesMs;
  std::sort(frames.begin(), frames.end());
  if (frames.empty()) return;
  const double p99 = frames[std::min(frames.size() - 1, std::size_t(std::ceil(double(frames.size()) * 0.99)) - 1)];
  const double median = frames[frames.size() / 2];
  double total = 0;
  for (double frame : frames) total += frame;
  state.SetIterationTime(total / 1000);
  state.counters["frames"] = double(frames.size());
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["worst_ms"] = frames.back();
  state.counters["unpainted"] = figures.unpainted;
  state.counters["rss_pass1_mb"] = figures.firstPassMb;
  state.counters["rss_pass10_mb"] = figures.lastPassMb;
  if (browseP99 == 0) browseP99 = p99;
  else state.counters["p99_vs_browse_list"] = p99 / browseP99;
  std::fprintf(stderr, "%s: %zu frames, median %.2f ms, p99 %.2f ms, worst %.2f ms; resident %.0f MB after pass 1, %.0f MB after pass %d\n",
               view, frames.size(), median, p99, frames.back(), figures.firstPassMb,
               figures.lastPassMb, kPasses);
}

bool gridShown(CameraPage* page) {
  const auto& made = page->list()->list()->made();
  if (made.empty()) return false;
  for (const auto& [key, widget] : made)
    if (!widget->findChildren<CameraTile*>().isEmpty()) return true;
  return false;
}

void browseListGrid(benchmark::State& state) {
  (void)storedRoll();
  for (auto _ : state) {
    const QString storeFile = bench::home() + QStringLiteral("/preferences.json");
    QFile::remove(storeFile);
    {
      Preferences seed(storeFile);
      (void)seed.setString(CameraRoll::kRollKey, storedRoll());
      (void)seed.setInt(TakenItems::kUsedAtKey, QDateTime::currentMSecsSinceEpoch() - 60 * 1000);
      (void)seed.setBool(QStringLiteral("camera.compact"), true);
    }
    Preferences store(storeFile);
    CameraSettings settings(store);
    CameraRoll roll(store, settings, bench::home() + QStringLiteral("/support"));
    QWidget root;
    root.resize(kWindow);
    OverlayHost::install(&root);
    auto* navigator = new Navigator(&root);
    navigator->resize(root.size());
    (void)navigator->push(std::make_unique<PageRoute>([&] { return new CameraPage(QPixmap(), roll, settings, store); }));
    root.show();
    auto* page = qobject_cast<CameraPage*>(navigator->current()->content());
    QEventLoop loop;
    while (!gridShown(page) || page->scroller()->verticalScrollBar()->maximum() == 0)
      loop.processEvents(QEventLoop::WaitForMoreEvents, 5);
    const std::size_t rows = page->list()->list()->rows().rows().size();
    Figures figures = scrollPasses(page->scroller(), &root);
    state.counters["rows"] = double(rows);
    report(state, "browse list", std::move(figures));
    delete navigator;
    auto settling = roll.idle();
    while (!settling.isReady()) loop.processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
}

// One cell of the plain grid: the shared picture, rounded at 8.
class PlainCell final : public QWidget {
 public:
  PlainCell(const QPixmap& picture, int side) : picture_(picture) { setFixedSize(side, side); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    painter.drawPixmap(rect(), picture_);
  }

 private:
  const QPixmap& picture_;
};

void plainScrollArea(benchmark::State& state) {
  QImage decoded = QImage::fromData(smallPhoto()).scaledToWidth(CameraTile::kDecodeWidth, Qt::SmoothTransformation);
  const QPixmap picture = QPixmap::fromImage(decoded);
  for (auto _ : state) {
    QScrollArea area;
    area.resize(kWindow);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const GridMetrics grid = GridMetrics::forWidth(kWindow.width() - area.verticalScrollBar()->sizeHint().width());
    auto* content = new QWidget;
    auto* layout = new QGridLayout(content);
    layout->setSpacing(GridMetrics::kGap);
    layout->setContentsMargins(0, 0, 0, 0);
    const int side = int(std::floor(grid.cell));
    for (int i = 0; i < kItems; ++i) layout->addWidget(new PlainCell(picture, side), i / grid.columns, i % grid.columns);
    area.setWidget(content);
    area.show();
    while (area.verticalScrollBar()->maximum() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    Figures figures = scrollPasses(&area, &area);
    state.counters["rows"] = double((kItems + grid.columns - 1) / grid.columns);
    report(state, "plain scroll area", std::move(figures));
  }
}

BENCHMARK(browseListGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(plainScrollArea)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
