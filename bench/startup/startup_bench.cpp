// Start-up to the first frame, the bundle beside a bare Qt window: each is
// started afresh on a private X server with a fresh home, and timed from
// its start until its window is mapped, and until its first frame is on the
// screen (the bare window paints only once mapped; the host maps its window
// on the engine's first frame, drawn hidden, and the window then shows it).
// Prints the median of each and their ratios. A third program, the bare
// window painting the home screen's text in that screen's fonts, tells what
// the text alone costs Qt on the way to a first frame. Given
// another bundle folder (say a copy of an earlier build), it runs that one
// too, in the same rounds, so a change is measured against what it changed.
// The bundle's own marks (KELVO_START_TRACE) tell where its time goes: to
// its main, Qt's application object, the window with the engine and the
// application loaded, and the first screen built, drawn and shown.
//
//   build/bench/startup_bench [rounds] [earlier-bundle-folder]
#include "bundle_copy.h"
#include "icon_font_rule.h"
#include "program.h"
#include "test_support.h"
#include "x_session.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace kelvo::testing {
namespace {

double monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Whether the window shows anything yet: on the test server a window no one
// has painted is black, and neither program paints its first frame black
// (the bundle's themes nor Qt's default palette).
bool painted(XSession& x, xcb_window_t window, const QRect& centrePart) {
  const QImage centre = x.grab(window, centrePart);
  for (int y = 0; y < centre.height(); ++y) {
    for (int px = 0; px < centre.width(); ++px) {
      if ((centre.pixel(px, y) & 0xFFFFFF) != 0) return true;
    }
  }
  return false;
}

struct Start {
  double mapped = -1;   // ms from the start to the mapped window (-1: never)
  double content = -1;  // ms from the start to its first frame on the screen
};

// The start of `program`, and its marks, each from the start.
Start firstFrame(const QString& program, bool bundle, StartMarks* marks = nullptr, const QStringList& more = {}) {
  XSession x;
  if (!x.ok()) return {};
  QTemporaryDir traces;
  const QString trace = traces.filePath(QStringLiteral("start.trace"));
  const auto prepare = [](const QString& home) { QDir().mkpath(home + QStringLiteral("/Pictures")); };
  const QStringList environment = bundle ? QStringList{QStringLiteral("KELVO_CAMERA_SYNTHETIC=1"),
                                                       QStringLiteral("KELVO_START_TRACE=") + trace}
                                         : more;
  const double start = monotonicMs();
  Program started(x, program, {}, {}, prepare, environment);
  const std::optional<xcb_window_t> window = waitForWindow(x, 30000);
  Start times;
  if (!window) return times;
  times.mapped = monotonicMs() - start;
  const WindowGeometry size = x.geometry(*window);
  const QRect centre(size.width / 2 - 2, size.height / 2 - 2, 5, 5);
  while (!painted(x, *window, centre) && monotonicMs() - start < 30000) usleep(200);
  times.content = monotonicMs() - start;
  x.requestClose(*window);
  started.exitCode(10000);
  if (marks != nullptr) {
    *marks = readStartMarks(trace);
    for (auto& mark : *marks) mark.second -= start;
  }
  return times;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

// The median of one of the starts' times.
double median(const std::vector<Start>& starts, double Start::*time) {
  std::vector<double> values;
  for (const Start& start : starts) values.push_back(start.*time);
  return median(std::move(values));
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
  std::vector<kelvo::testing::Start> program, bare, text, before;
  // Each phase of the bundle's start: the time from the mark before it.
  QStringList phases;
  std::map<QString, std::vector<double>> phaseTimes, earlierPhaseTimes;
  // The host's font rule for the text window: the icon font from its
  // TrueType file, not the compressed web forms installed beside it.
  QTemporaryDir fontRule;
  const QString rule = fontRule.filePath(QStringLiteral("rule.conf"));
  const QString fonts = fontRule.filePath(QStringLiteral("fonts.conf"));
  if (QFile file(rule); file.open(QIODevice::WriteOnly)) file.write(kelvo::host::kIconFontWebForms);
  if (QFile file(fonts); file.open(QIODevice::WriteOnly)) {
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                              "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                              "  <include>%1</include>\n</fontconfig>\n")
                   .arg(rule)
                   .toUtf8());
  }
  const QStringList textFonts{QStringLiteral("FONTCONFIG_FILE=") + fonts};
  // Alternating, so all see the same machine load.
  for (int i = 0; i < rounds; ++i) {
    const auto notePhases = [&phases](const kelvo::testing::StartMarks& marks,
                                      std::map<QString, std::vector<double>>& times) {
      double last = 0;
      for (const auto& [name, at] : marks) {
        if (!phases.contains(name)) phases.push_back(name);
        times[name].push_back(at - last);
        last = at;
      }
    };
    kelvo::testing::StartMarks marks;
    if (earlier) {
      before.push_back(kelvo::testing::firstFrame(earlier->program(), true, &marks));
      notePhases(marks, earlierPhaseTimes);
    }
    program.push_back(kelvo::testing::firstFrame(bundle.program(), true, &marks));
    notePhases(marks, phaseTimes);
    bare.push_back(kelvo::testing::firstFrame(QStringLiteral(KELVO_BARE_WINDOW), false));
    text.push_back(kelvo::testing::firstFrame(QStringLiteral(KELVO_BARE_TEXT_WINDOW), false, nullptr, textFonts));
  }
  using kelvo::testing::Start;
  const double a = kelvo::testing::median(program, &Start::mapped);
  const double b = kelvo::testing::median(bare, &Start::mapped);
  const double ac = kelvo::testing::median(program, &Start::content);
  const double bc = kelvo::testing::median(bare, &Start::content);
  std::printf("first frame on the screen, median of %d: bundle %.1f ms, bare Qt window %.1f ms, ratio %.2f\n", rounds,
              ac, bc, bc > 0 ? ac / bc : 0.0);
  std::printf("window mapped, median of %d: bundle %.1f ms, bare Qt window %.1f ms, ratio %.2f\n", rounds, a, b,
              b > 0 ? a / b : 0.0);
  const double tc = kelvo::testing::median(text, &Start::content);
  std::printf("the bare window with the home screen's text, on the screen: %.1f ms, ratio %.2f to the bare window\n", tc,
              bc > 0 ? tc / bc : 0.0);
  std::printf("the bundle's first frame against the text window's: ratio %.2f\n", tc > 0 ? ac / tc : 0.0);
  if (!phases.empty()) {
    std::printf("where the bundle's time goes (medians, each from the mark before):");
    for (const QString& name : phases) {
      std::printf(" %s %.1f ms;", qPrintable(name), kelvo::testing::median(phaseTimes[name]));
    }
    std::printf(" mapped %.1f ms after the start\n", a);
  }
  if (earlier) {
    const double e = kelvo::testing::median(before, &Start::mapped);
    const double ec = kelvo::testing::median(before, &Start::content);
    std::printf("the earlier bundle, same rounds: on the screen %.1f ms (ratio %.2f), mapped %.1f ms (ratio %.2f)\n", ec,
                bc > 0 ? ec / bc : 0.0, e, b > 0 ? e / b : 0.0);
    std::printf("the earlier bundle's first frame against the text window's: ratio %.2f\n", tc > 0 ? ec / tc : 0.0);
    if (!earlierPhaseTimes.empty()) {
      std::printf("where the earlier bundle's time goes (medians, each from the mark before):");
      for (const QString& name : phases) {
        if (earlierPhaseTimes.count(name) != 0)
          std::printf(" %s %.1f ms;", qPrintable(name), kelvo::testing::median(earlierPhaseTimes[name]));
      }
      std::printf("\n");
    }
  }
  return a > 0 && b > 0 && ac > 0 && bc > 0 ? 0 : 1;
}
