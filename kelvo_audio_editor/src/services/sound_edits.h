// The pieces of one sound edit and the FFmpeg graph that plays them one
// after the other: ranges of the current sound (each optionally through a
// filter), silences, and the whole of a second sound. Pure values and
// texts; no files.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace kelvo {

// A range of input 0 in milliseconds; no end means up to the end.
struct PartOf {
  std::int64_t start = 0;
  std::optional<std::int64_t> end;
  std::optional<QString> filter;
};

struct Silence {
  std::int64_t length = 0;
};

// The whole of input 1 (the clip or an added sound).
struct OtherSound {};

using SoundPiece = std::variant<PartOf, Silence, OtherSound>;
using SoundPieces = std::vector<SoundPiece>;

// The piece lists of the editor's edits; s..e is the affected range.
struct SoundSteps {
  static SoundPieces remove(std::int64_t s, std::int64_t e);  // the sound without s..e
  static SoundPieces keep(std::int64_t s, std::int64_t e);
  static SoundPieces silence(std::int64_t s, std::int64_t e);
  static SoundPieces insertSilence(std::int64_t at, std::int64_t ms);
  static SoundPieces paste(std::int64_t s, std::int64_t e);
  static SoundPieces effect(std::int64_t s, std::int64_t e, const QString& filter);
};

// The filter texts of the effects.
struct SoundEffects {
  static QString speed(double x);
  static QString equalizer(int bass, int treble);
  static QString gain(int db);
  static QString fadeIn(std::int64_t ms);
  static QString fadeOut(std::int64_t ms);
};

// Seconds with exactly three decimals: 1500 gives "1.500".
QString soundSeconds(std::int64_t ms);

// The -filter_complex graph of `pieces` over an input 0 of `length` ms,
// its output "[out]" in `layout` ("mono" or "stereo") at 44 100 Hz.
QString soundGraph(const SoundPieces& pieces, const QString& layout, std::int64_t length);

}  // namespace kelvo
