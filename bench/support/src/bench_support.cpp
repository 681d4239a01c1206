/*
 * Gives the benchmark programs a throwaway home, a test photo, memory readings, ffmpeg runs and a
 * common entry point. The home folder and the JPEG are function-local statics: made at first use,
 * then shared by the whole process. The entry point turns the environment towards that home first,
 * makes the application object next, and only then lets the benchmark library run.
 */
#include "bench_support.h"

#include "freed_memory.h"
#include "look/theme.h"
#include "theme_controller.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace kelvo::bench {
namespace {

QTemporaryDir& homeFolder() {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kelvo-bench-XXXXXX"));
  return dir;
}

}  // namespace

QString home() { return homeFolder().path(); }

QString cameraFolder() { return home() + QStringLiteral("/Pictures/Kelvo Norra"); }

QImage gradientPhoto(QSize size) {
  QImage photo(size, QImage::Format_RGB32);
  QPainter painter(&photo);
  QLinearGradient shade(0, 0, size.width(), size.height());
  shade.setColorAt(0, QColor(30, 90, 160));
  shade.setColorAt(1, QColor(220, 170, 60));
  painter.fillRect(photo.rect(), shade);
  return photo;
}

const QByteArray& photoJpeg() {
  static const QByteArray bytes = [] {
    const QImage photo = gradientPhoto(QSize(1600, 1200));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 90);
    return data;
  }();
  return bytes;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  QElapsedTimer elapsed;
  elapsed.start();
  // Wakes the loop now and then for a condition that no event announces.
  QTimer tick;
  tick.start(10);
  QEventLoop loop;
  // The condition is tested before the clock, so one that already holds gives true even with a
  // limit of zero.
  while (!condition()) {
    if (elapsed.elapsed() > limit.count()) return false;
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

double statusMb(const char* name) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // From "VmRSS:   123456 kB" the name is cut off, the rest trimmed to "123456 kB", and its first
  // word over 1000 gives 123.456.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(name)) return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toDouble() / 1000;
  return 0;
}

double heapInUseMb() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd) / 1e6;
}

int runBenchmarks(int argc, char** argv, Needs needs) {
  returnLargeBlocksWhenFreed();  // as the program does at its start
  // Set before the application object exists, so folders looked up from here on, and by child
  // processes, lie in the temporary home.
  qputenv("HOME", home().toUtf8());
  qputenv("XDG_DATA_HOME", (home() + QStringLiteral("/.local/share")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (home() + QStringLiteral("/.config")).toUtf8());
  std::unique_ptr<QCoreApplication> application;
  if (needs == Needs::widgets) {
    // A platform already named in the environment wins, so the widgets can also run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QApplication>(argc, argv);
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

bool runFfmpeg(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"),
                QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                            QStringLiteral("error")} + arguments);
  // False after ten minutes, and also when ffmpeg could not be started; a process still running is
  // killed as `process` goes out of scope.
  if (!process.waitForFinished(600'000)) return false;
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void timePlainFfmpeg(benchmark::State& state, const QStringList& arguments, const QString& out, int frames) {
  for (auto _ : state) {
    if (!runFfmpeg(arguments)) state.SkipWithError("ffmpeg failed");
    QFile::remove(out);
  }
  // The frames are those of one iteration; the library multiplies them by the iterations and
  // divides by the time: 1500 frames, 3 iterations in 30 s, make 150 fps.
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace kelvo::bench
