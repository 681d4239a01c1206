#include "audio_output.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

constexpr int kBlockFrames = 1024;
// The silent sink never catches up more than this after a stall.
constexpr qint64 kMostBehind = Mixer::kRate / 2;

QAudioFormat sinkFormat() {
  QAudioFormat format;
  format.setSampleRate(Mixer::kRate);
  format.setChannelCount(2);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

}  // namespace

MixerDevice::MixerDevice(Mixer& mixer, QObject* parent) : QIODevice(parent), mixer_(mixer) {
  block_.resize(kBlockFrames * 2);
}

qint64 MixerDevice::readData(char* data, qint64 maxSize) {
  auto* out = reinterpret_cast<qint16*>(data);
  const qint64 frames = maxSize / 4;
  qint64 done = 0;
  while (done < frames) {
    const int n = int(std::min<qint64>(kBlockFrames, frames - done));
    mixer_.render(block_.data(), n);
    for (int k = 0; k < 2 * n; ++k)
      out[2 * done + k] = qint16(std::lround(std::clamp(block_[std::size_t(k)] * 32768.0f, -32768.0f, 32767.0f)));
    done += n;
  }
  return frames * 4;
}

AudioOutput::AudioOutput(Mixer& mixer, QAudioDevice device) : mixer_(mixer), deviceInfo_(std::move(device)) {
  block_.resize(kBlockFrames * 2);
}

QAudioDevice AudioOutput::usableDefault() {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull() || !device.isFormatSupported(sinkFormat())) return {};
  return device;
}

bool AudioOutput::start() {
  mixer_.setLive(true);
  if (!deviceInfo_.isNull()) {
    device_ = std::make_unique<MixerDevice>(mixer_);
    device_->open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(deviceInfo_, sinkFormat());
    sink_->setBufferSize(Mixer::kRate / 10 * 4);  // 100 ms
    sink_->start(device_.get());
    if (sink_->error() == QAudio::NoError) {
      QObject::connect(sink_.get(), &QAudioSink::stateChanged, this, &AudioOutput::deviceStateChanged);
      return true;
    }
    sink_.reset();
    device_.reset();
  }
  startSilent();
  return false;
}

void AudioOutput::deviceStateChanged(QAudio::State state) {
  if (state != QAudio::StoppedState || !sink_ || sink_->error() == QAudio::NoError) return;
  // Inside the sink's own signal: it and its device go once it returns.
  sink_.release()->deleteLater();
  device_.release()->deleteLater();
  mixer_.pauseAll();
  startSilent();
  emit lost();
}

void AudioOutput::startSilent() {
  rendered_ = 0;
  timer_ = std::make_unique<QTimer>();
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { silentTick(); });
  clock_.start();
  timer_->start(10);
}

void AudioOutput::silentTick() {
  const qint64 due = clock_.nsecsElapsed() * Mixer::kRate / 1'000'000'000;
  if (due - rendered_ > kMostBehind) rendered_ = due - kMostBehind;
  while (rendered_ < due) {
    const int n = int(std::min<qint64>(kBlockFrames, due - rendered_));
    mixer_.render(block_.data(), n);
    rendered_ += n;
  }
}

void AudioOutput::shutDown() {
  if (sink_) sink_->stop();
  sink_.reset();
  device_.reset();
  timer_.reset();
}

}  // namespace kelvo
