// The binding to whisper.cpp, loaded at run time: one request in, one
// answer out, run on the calling thread (a worker). The model stays loaded
// for the run; every call has a recognition state of its own, so calls may
// overlap without sharing anything but the read-only model.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

struct WhisperRequest {
  // Tests on a loaded machine lower it; the program always asks for 6.
  static inline int defaultThreads = 6;

  std::vector<float> samples;  // 16 kHz mono, -1..1
  QString model;               // the model file
  QString language;            // "auto" lets the library tell
  int threads = defaultThreads;
  bool noTimestamps = true;
  std::function<void(int)> onProgress;  // called on the recognising thread
};

struct WhisperSegment {
  std::int64_t fromTs = 0;  // units of 10 milliseconds
  std::int64_t toTs = 0;
  QString text;
  bool speakerTurnNext = false;
};

struct WhisperAnswer {
  QString text;
  std::vector<WhisperSegment> segments;
  QString language;  // the language recognised in
};

class WhisperLibrary {
 public:
  // The library of the process, loaded on first use (beside the program,
  // then on the library search path).
  static WhisperLibrary& instance();

  // Why the library cannot be used, or empty.
  QString problem();
  // Runs one recognition; nothing when the model cannot be loaded or the
  // library fails (the reason goes to the debug log).
  std::optional<WhisperAnswer> recognise(const WhisperRequest& request);

 private:
  WhisperLibrary() = default;
  struct Symbols;
  Symbols* symbols();
  void* context(const QString& model);
};

// The samples of a 16 kHz mono 16-bit PCM WAV file's bytes as floats;
// nothing for any other format or a damaged file. Reads outside data:
// bounded by the bytes given, never past them.
std::optional<std::vector<float>> pcm16kMonoSamples(const QByteArray& bytes);

// Whether the bytes begin like a 16 kHz mono 16-bit PCM WAV file.
bool isPcm16kMonoWav(const QByteArray& head);

}  // namespace kelvo
