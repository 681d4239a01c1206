// Where the mixer's sound goes, on the mixer's own thread: a pull-mode
// device read by a QAudioSink, or, with no output device, a silent sink
// that renders and drops as many frames as a clock says have passed.
#pragma once

#include "mixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace kelvo {

// The device a QAudioSink pulls from: 16-bit stereo at the mixer's rate.
class MixerDevice final : public QIODevice {
  Q_OBJECT
 public:
  explicit MixerDevice(Mixer& mixer, QObject* parent = nullptr);
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 1 << 16; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  Mixer& mixer_;
  std::vector<float> block_;
};

// Lives on the mixer thread; start() picks the output.
class AudioOutput final : public QObject {
  Q_OBJECT
 public:
  // `device` null: the silent sink.
  AudioOutput(Mixer& mixer, QAudioDevice device);
  // The default output when it exists and takes 16-bit stereo at the
  // mixer's rate; else a null device. Asked on the application thread.
  static QAudioDevice usableDefault();
  // Answers whether a real device plays.
  Q_INVOKABLE bool start();
  Q_INVOKABLE void shutDown();

 signals:
  // The device stopped with an error while it played (it went away): every
  // voice was paused and the silent sink took over.
  void lost();

 private:
  void startSilent();
  void silentTick();
  void deviceStateChanged(QAudio::State state);

  Mixer& mixer_;
  QAudioDevice deviceInfo_;
  std::unique_ptr<QAudioSink> sink_;
  std::unique_ptr<MixerDevice> device_;
  std::unique_ptr<QTimer> timer_;
  QElapsedTimer clock_;
  qint64 rendered_ = 0;
  std::vector<float> block_;
};

}  // namespace kelvo
