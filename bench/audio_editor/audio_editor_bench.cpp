// The peaks of a one-hour stereo WAV (read on a worker, as the editor does)
// beside reading the same bytes and nothing else; the waveform painted from
// those peaks, whole and zoomed in, never reading them again; and the mixer
// rendering a stereo 44.1 kHz voice with speed and pitch shift beside one
// with neither, reported as the share of one core that real-time playing
// costs, and beside the same voice read from a copy held whole in memory
// (how the engine played before it streamed); and the resident memory
// while a three-hour file plays, beside the size the whole file would take.
#include "bench_support.h"
#include "mixer.h"
#include "services/sound_wav.h"
#include "ui/sound_waveform.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <unistd.h>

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

// The reference: the voice's reading and mixing from a minute held whole in
// memory, the way the engine played before it streamed from disk.
void mixingFromMemory(benchmark::State& state) {
  static const QString path = sineWav(QStringLiteral("minute.wav"), 60);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  file.seek(44);
  const QByteArray bytes = file.readAll();
  const auto* data = reinterpret_cast<const qint16*>(bytes.constData());
  const std::int64_t frames = bytes.size() / 4, last = frames - 1;
  std::vector<float> block(2 * 441), scratch(2 * 441);
  double position = 0, rendered = 0, busy = 0;
  constexpr float kScale = 1.0f / 32768.0f;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < 100; ++b) {
      std::fill(block.begin(), block.end(), 0.0f);
      for (int made = 0; made < 441; ++made) {
        auto i = std::int64_t(position);
        if (i > last) position = 0, i = 0;
        const float frac = float(position - double(i));
        const std::int64_t j = std::min(i + 1, last);
        scratch[std::size_t(2 * made)] = (data[2 * i] + (data[2 * j] - data[2 * i]) * frac) * kScale;
        scratch[std::size_t(2 * made + 1)] = (data[2 * i + 1] + (data[2 * j + 1] - data[2 * i + 1]) * frac) * kScale;
        position += 1;
      }
      for (std::size_t k = 0; k < block.size(); ++k) block[k] += scratch[k];
      benchmark::DoNotOptimize(block.data());
    }
    busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rendered += 1;
  }
  state.counters["core_share_percent"] = 100.0 * busy / rendered;
}

double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? double(fields[1].toLongLong() * sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

// Three hours of stereo (1.9 GB, sparse on disk so the bench writes no
// data): the growth of resident memory from before the load to the most
// seen while a minute plays at the start and one near the end.
void playingThreeHours(benchmark::State& state) {
  const QString path = QDir(bench::home()).filePath(QStringLiteral("three_hours.wav"));
  const qint64 bytes = 3LL * 3600 * kRate * 4;
  {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(header(bytes, 2));
    file.resize(44 + bytes);
  }
  std::vector<float> block(2 * 4410);
  double growth = 0;
  for (auto _ : state) {
    const double before = residentMb();
    double most = before;
    Mixer mixer;
    const int voice = *mixer.play(mixer.addSource(loadWavSource(path)), 1);
    mixer.setPaused(voice, false);
    for (const double at : {0.0, 3.0 * 3600 * 1000 - 61'000}) {
      mixer.seek(voice, at);
      for (int i = 0; i < 600; ++i) {
        mixer.render(block.data(), 4410);
        if (i % 50 == 0) most = std::max(most, residentMb());
      }
    }
    growth = std::max(growth, most - before);
  }
  QFile::remove(path);
  state.counters["resident_growth_mb"] = growth;
  state.counters["whole_file_mb"] = double(bytes) / (1 << 20);
}

BENCHMARK(peaksOfAnHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(readingAnHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(paintingAnHour)->Arg(3'600'000)->Arg(60'000)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(mixing, plain, 1.0, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixing, speed_and_pitch, 1.25, 0.8)->Unit(benchmark::kMillisecond);
BENCHMARK(mixingFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(playingThreeHours)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
