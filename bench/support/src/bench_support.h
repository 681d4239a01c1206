// What the benchmark programs share: a temporary home of their own (made
// once per process; HOME and the XDG folders point into it), a large test
// photo, and the entry that runs the registered benchmarks.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace kelvo::bench {

// The temporary home of this run, removed at its end.
QString home();

// The camera folder under that home.
QString cameraFolder();

// A photo of a soft gradient.
QImage gradientPhoto(QSize size);

// A 1600 x 1200 JPEG photo (the gradient), made once.
const QByteArray& photoJpeg();

// Runs the ffmpeg program on the path quietly; true when it ran to a
// clean end.
bool runFfmpeg(const QStringList& arguments);

// One iteration: ffmpeg run on the arguments (which write out, removed
// after each run), with the frames written counted as "fps": the plain
// reference an export of ours is measured beside.
void timePlainFfmpeg(benchmark::State& state, const QStringList& arguments, const QString& out, int frames);

// Runs the event loop until `condition` holds (true) or `limit` has passed
// (false). Between events the thread sleeps, so a benchmark's own waiting
// costs no time beside what it measures.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60));

// A size line of /proc/self/status ("VmRSS:", "VmHWM:") in MB; 0 when
// it cannot be read.
double statusMb(const char* name);

// The heap in use in MB: glibc's count of allocated bytes, mapped blocks
// included.
double heapInUseMb();

enum class Needs { core, widgets };

// Points HOME and the XDG folders at home(), makes the application object
// (offscreen widgets with the app's themes for Needs::widgets) and runs
// the registered benchmarks; the program's answer.
int runBenchmarks(int argc, char** argv, Needs needs);

}  // namespace kelvo::bench
