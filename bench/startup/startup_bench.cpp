// Start-up to the first frame, the bundle beside a bare Qt window: each is
// started afresh on a private X server with a fresh home, and timed from
// its start until its window is mapped (the host maps its window on the
// engine's first frame). Prints the median of each and their ratio. Given
// another bundle folder (say a copy of an earlier build), it runs that one
// too, in the same rounds, so a change is measured against what it changed.
//
//   build/bench/startup_bench [rounds] [earlier-bundle-folder]
#include "bundle_copy.h"
#include "program.h"
#include "test_support.h"
#include "x_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace kelvo::testing {
namespace {

// Milliseconds from the start of `program` to its mapped window; -1 when
// it never showed.
double firstFrame(const QString& program, bool camera) {
  XSession x;
  if (!x.ok()) return -1;
  const auto prepare = [](const QString& home) { QDir().mkpath(home + QStringLiteral("/Pictures")); };
  QElapsedTimer clock;
  clock.start();
  Program started(x, program, {}, {}, prepare,
                  camera ? QStringList{QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")} : QStringList{});
  const std::optional<xcb_window_t> window = waitForWindow(x, 30000);
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  if (!window) return -1;
  x.requestClose(*window);
  started.exitCode(10000);
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace
}  // namespace kelvo::testing

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");  // the benchmark's own side needs no screen
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  kelvo::testing::BundleCopy bundle;
  std::optional<kelvo::testing::BundleCopy> earlier;
  if (argc > 2) earlier.emplace(QString::fromLocal8Bit(argv[2]));
  std::vector<double> program, bare, before;
  // Alternating, so all see the same machine load.
  for (int i = 0; i < rounds; ++i) {
    if (earlier) before.push_back(kelvo::testing::firstFrame(earlier->program(), true));
    program.push_back(kelvo::testing::firstFrame(bundle.program(), true));
    bare.push_back(kelvo::testing::firstFrame(QStringLiteral(KELVO_BARE_WINDOW), false));
  }
  const double a = kelvo::testing::median(program);
  const double b = kelvo::testing::median(bare);
  std::printf("first frame, median of %d: bundle %.1f ms, bare Qt window %.1f ms, ratio %.2f\n", rounds, a, b,
              b > 0 ? a / b : 0.0);
  if (earlier) {
    const double e = kelvo::testing::median(before);
    std::printf("the earlier bundle, same rounds: %.1f ms, ratio %.2f\n", e, b > 0 ? e / b : 0.0);
  }
  return a > 0 && b > 0 ? 0 : 1;
}
