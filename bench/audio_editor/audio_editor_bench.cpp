// The peaks of a one-hour stereo WAV (read on a worker, as the editor does)
// beside reading the same bytes and nothing else; the waveform painted from
// those peaks, whole and zoomed in, never reading them again; and the mixer
// rendering a stereo 44.1 kHz voice with speed and pitch shift beside one
// with neither, reported as the share of one core that real-time playing
// costs.
#include "bench_support.h"
#include "mixer.h"
#include "sound_wav.h"
#include "sound_waveform.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace kelvo {
namespace {

constexpr int kRate = 44100;

QByteArray header(qint64 dataBytes, int channels) {
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + le32(quint32(36 + dataBytes)) + "WAVEfmt " + le32(16) + le16(1) + le16(quint16(channels)) +
         le32(kRate) + le32(quint32(kRate * channels * 2)) + le16(quint16(channels * 2)) + le16(16) + "data" +
         le32(quint32(dataBytes));
}

// A stereo WAV of a sine with a slow swell, `seconds` long, made once.
QString sineWav(const QString& name, int seconds) {
  const QString path = QDir(bench::home()).filePath(name);
  if (QFile::exists(path)) return path;
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  const qint64 frames = qint64(seconds) * kRate;
  file.write(header(frames * 4, 2));
  std::vector<qint16> block(2 * kRate);
  for (qint64 f0 = 0; f0 < frames; f0 += kRate) {
    for (int i = 0; i < kRate; ++i) {
      const double t = double(f0 + i) / kRate;
      const auto v = qint16(20000 * std::sin(2 * std::numbers::pi * 440 * t) * (0.6 + 0.4 * std::sin(t / 7)));
      block[std::size_t(2 * i)] = block[std::size_t(2 * i + 1)] = v;
    }
    file.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 2));
  }
  return path;
}

QString hourWav() { return sineWav(QStringLiteral("hour.wav"), 3600); }

template <class T>
T awaitTask(QCoro::Task<T> task) {
  std::optional<T> result;
  bool done = false;
  auto waiting = [](QCoro::Task<T> t, std::optional<T>* out, bool* finished) -> QCoro::Task<void> {
    out->emplace(co_await std::move(t));
    *finished = true;
  }(std::move(task), &result, &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return std::move(*result);
}

void peaksOfAnHour(benchmark::State& state) {
  const QString path = hourWav();
  for (auto _ : state) {
    const SoundWav wav = awaitTask(SoundWav::read(path));
    benchmark::DoNotOptimize(wav.peaks->data());
    state.counters["peaks"] = double(wav.peaks->size());
  }
}

// The reference: the same bytes read in the same blocks, nothing computed.
void readingAnHour(benchmark::State& state) {
  const QString path = hourWav();
  for (auto _ : state) {
    auto reading = onWorker([path] {
      QFile file(path);
      file.open(QIODevice::ReadOnly);
      QByteArray block;
      qint64 total = 0;
      while (!(block = file.read(256 * 1024)).isEmpty()) total += block.size();
      return total;
    });
    benchmark::DoNotOptimize(awaitTask(std::move(reading)));
  }
}

void paintingAnHour(benchmark::State& state) {
  static const SoundWav wav = awaitTask(SoundWav::read(hourWav()));
  const std::int64_t width = state.range(0);
  QImage image(1000, 160, QImage::Format_ARGB32_Premultiplied);
  SoundWavePainter painter{wav.peaks, 100, {1'000'000, 1'000'000 + width}, 1'000'100, std::nullopt, std::nullopt,
                           Qt::blue, Qt::cyan, Qt::red, Qt::white};
  for (auto _ : state) {
    QPainter p(&image);
    painter.paint(p, image.size());
  }
}

// Real time for one second of output is one second: the share of a core is
// the rendering's CPU time per second of sound.
void mixing(benchmark::State& state, double speed, double pitch) {
  static const QString path = sineWav(QStringLiteral("minute.wav"), 60);
  Mixer mixer;
  const int source = mixer.addSource(loadWavSource(path));
  mixer.setPitchFilter(source, true);
  std::vector<float> block(2 * 441);
  int voice = *mixer.play(source, 1);
  double rendered = 0, busy = 0;
  for (auto _ : state) {
    if (!mixer.isValid(voice)) {
      voice = *mixer.play(source, 1);
      mixer.setPaused(voice, false);
    }
    mixer.setSpeed(voice, speed);
    mixer.setPitch(voice, pitch);
    mixer.setPaused(voice, false);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) mixer.render(block.data(), 441);  // one second of sound
    busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rendered += 1;
  }
  state.counters["core_share_percent"] = 100.0 * busy / rendered;
}

BENCHMARK(peaksOfAnHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(readingAnHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(paintingAnHour)->Arg(3'600'000)->Arg(60'000)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(mixing, plain, 1.0, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixing, speed_and_pitch, 1.25, 0.8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
