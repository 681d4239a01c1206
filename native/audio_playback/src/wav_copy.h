// WAV sounds in other sample forms than the 16-bit PCM the audio engine
// streams (8, 24 or 32-bit integers, 32 or 64-bit floats, A-law, mu-law)
// are played from a 16-bit copy made first.
#pragma once

#include <QString>

namespace kelvo {

// Whether the WAV at `path` must be copied before it plays. Throws
// std::runtime_error with a sentence when it is no WAV that can be read.
bool needsSixteenBitCopy(const QString& path);

// Writes a 16-bit PCM copy of the WAV at `path` into the temporary folder
// and answers its path (the caller removes it). Throws std::runtime_error
// with a sentence when its sample form is none of the above or the copy
// cannot be written. Reads and writes the disk: run it on a worker.
QString sixteenBitCopy(const QString& path);

}  // namespace kelvo
