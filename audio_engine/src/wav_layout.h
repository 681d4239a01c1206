// Where the sound lies in a WAV file (RIFF, or RF64 and BW64 with their
// 64-bit sizes): the "fmt " chunk's channel count, rate and sample size,
// and the "data" chunk's place. The chunk walk reads only headers and uses
// 64-bit positions, so a declared size past the end of the file is cut to
// the bytes present and never overflows; a data size of 0 (a header never
// finished) or of 0xFFFFFFFF (a RIFF file past 4 GiB, or an RF64 file
// whose "ds64" is missing or claims more than the file holds) takes the
// rest of the file. Every reader of WAV files walks its chunks here.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <stdexcept>

namespace kelvo {

struct WavLayout {
  // The sample format: 1 integer PCM, 3 floating point, 6 A-law, 7 mu-law
  // (an extensible header's sub-format stands for it).
  int format = 0;
  int channels = 0;
  std::int64_t rate = 0;
  int bits = 0;
  bool hasData = false;
  std::int64_t dataOffset = 0;
  std::int64_t dataLength = 0;
};

// Whether the first 12 bytes of a file are "RIFF" (or "RF64", "BW64"), 4
// bytes, "WAVE": the one test of what is a WAV, wherever one is told apart.
bool isWavHead(const QByteArray& head);

// Thrown when the first 12 bytes are no WAV head.
class NotWavError : public std::runtime_error {
 public:
  NotWavError() : std::runtime_error("Not a WAV file.") {}
};

// Walks the chunks of `device` (open for reading, random access). The walk
// ends at the first "data" chunk; a "fmt " chunk after it is not seen.
// Read and seek failures throw std::runtime_error.
WavLayout readWavLayout(QIODevice& device);

// The sound's whole sample frames, and their length in milliseconds
// rounded to the nearest; 0 without sound, channels or rate.
std::int64_t wavFrames(const WavLayout& layout);
std::int64_t wavLengthMs(const WavLayout& layout);

}  // namespace kelvo
