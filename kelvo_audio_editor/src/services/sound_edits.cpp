/*
 * Describes a sound edit as a list of pieces and writes that list as FFmpeg filter text.
 * SoundSteps builds the list, SoundEffects supplies filter text that a range can carry, and
 * soundGraph() drops negligible pieces, gives the rest one format and joins them in list order.
 * Range positions are milliseconds in the current sound, before the edit, so later pieces need no
 * shifting when an earlier one changes length.
 */
#include "services/sound_edits.h"

#include <QStringList>

#include <cstdlib>

namespace kelvo {
namespace {

QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Ranges of 5 ms or less, and those starting within the last 5 ms, are dropped. In a sound of 1000
// ms a range starting at 995 goes, which lets SoundSteps build head and tail without checking for
// edits that touch an end.
bool useful(const SoundPiece& piece, std::int64_t length) {
  if (const auto* part = std::get_if<PartOf>(&piece)) {
    if (part->start >= length - 5) return false;
    return !(part->end && *part->end <= part->start + 5);
  }
  if (const auto* silence = std::get_if<Silence>(&piece)) return silence->length > 0;
  return true;
}

}  // namespace

QString soundSeconds(std::int64_t ms) {
  // The sign is written separately because whole seconds can be 0: -50 gives "-0.050".
  const std::int64_t whole = std::llabs(ms);
  return QStringLiteral("%1%2.%3")
      .arg(ms < 0 ? QStringLiteral("-") : QString())
      .arg(whole / 1000)
      .arg(whole % 1000, 3, 10, QLatin1Char('0'));
}

SoundPieces SoundSteps::remove(std::int64_t s, std::int64_t e) { return {PartOf{0, s, {}}, PartOf{e, {}, {}}}; }

SoundPieces SoundSteps::keep(std::int64_t s, std::int64_t e) { return {PartOf{s, e, {}}}; }

SoundPieces SoundSteps::silence(std::int64_t s, std::int64_t e) {
  return {PartOf{0, s, {}}, Silence{e - s}, PartOf{e, {}, {}}};
}

SoundPieces SoundSteps::insertSilence(std::int64_t at, std::int64_t ms) {
  return {PartOf{0, at, {}}, Silence{ms}, PartOf{at, {}, {}}};
}

SoundPieces SoundSteps::paste(std::int64_t s, std::int64_t e) { return {PartOf{0, s, {}}, OtherSound{}, PartOf{e, {}, {}}}; }

SoundPieces SoundSteps::effect(std::int64_t s, std::int64_t e, const QString& filter) {
  return {PartOf{0, s, {}}, PartOf{s, e, filter}, PartOf{e, {}, {}}};
}

// Splits the tempo into factors from 0.5 to 2, whose product is x: 5 gives 2.0, 2.0 and 1.2500. x
// must be above 0, or the doubling would never reach 0.5.
QString SoundEffects::speed(double x) {
  QStringList parts;
  while (x > 2) {
    parts << QStringLiteral("atempo=2.0");
    x /= 2;
  }
  while (x < 0.5) {
    parts << QStringLiteral("atempo=0.5");
    x *= 2;
  }
  parts << QStringLiteral("atempo=") + fixed(x, 4);
  return parts.join(QLatin1Char(','));
}

// With both at 0 the text is empty, and soundGraph() then adds no filter to the range.
QString SoundEffects::equalizer(int bass, int treble) {
  QStringList parts;
  if (bass != 0) parts << QStringLiteral("bass=g=") + fixed(bass, 1);
  if (treble != 0) parts << QStringLiteral("treble=g=") + fixed(treble, 1);
  return parts.join(QLatin1Char(','));
}

QString SoundEffects::gain(int db) { return QStringLiteral("volume=") + fixed(db, 1) + QStringLiteral("dB"); }

// Both fades start at 0 because soundGraph() resets a range's timestamps before its filter runs.
QString SoundEffects::fadeIn(std::int64_t ms) { return QStringLiteral("afade=t=in:st=0:d=") + soundSeconds(ms); }

QString SoundEffects::fadeOut(std::int64_t ms) { return QStringLiteral("afade=t=out:st=0:d=") + soundSeconds(ms); }

QString soundGraph(const SoundPieces& pieces, const QString& layout, std::int64_t length) {
  SoundPieces kept;
  for (const SoundPiece& piece : pieces)
    if (useful(piece, length)) kept.push_back(piece);
  // Removing the whole sound leaves no piece, yet concat needs an input, so 100 ms of silence
  // stands in.
  if (kept.empty()) kept.push_back(Silence{100});

  const QString format = QStringLiteral("aformat=sample_fmts=s16:sample_rates=44100:channel_layouts=") + layout;
  int ranges = 0;
  for (const SoundPiece& piece : kept) ranges += std::holds_alternative<PartOf>(piece) ? 1 : 0;

  QStringList parts;
  // Each range needs its own copy of input 0. For remove(1000, 2000) in a sound of 5000 ms, asplit
  // makes s0 and s1, trimmed to 0.000 to 1.000 and from 2.000 on.
  if (ranges > 1) {
    QString split = QStringLiteral("[0:a]asplit=%1").arg(ranges);
    for (int k = 0; k < ranges; ++k) split += QStringLiteral("[s%1]").arg(k);
    parts << split;
  }
  QString labels;
  // Counts ranges only, while i counts pieces: in silence() the tail reads [s1] but writes [p2].
  int range = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const QString label = QStringLiteral("[p%1]").arg(i);
    labels += label;
    if (const auto* part = std::get_if<PartOf>(&kept[i])) {
      const QString input = ranges < 2 ? QStringLiteral("[0:a]") : QStringLiteral("[s%1]").arg(range);
      ++range;
      QString trim = input + QStringLiteral("atrim=start=") + soundSeconds(part->start);
      if (part->end) trim += QStringLiteral(":end=") + soundSeconds(*part->end);
      QStringList chain{trim, QStringLiteral("asetpts=PTS-STARTPTS")};
      if (part->filter && !part->filter->isEmpty()) chain << *part->filter;
      chain << format + label;
      parts << chain.join(QLatin1Char(','));
    } else if (const auto* silence = std::get_if<Silence>(&kept[i])) {
      parts << QStringLiteral("anullsrc=r=44100:cl=") + layout + QStringLiteral(",atrim=duration=") +
                   soundSeconds(silence->length) + QLatin1Char(',') + format + label;
    } else {
      // Refers to a second input file, which stepJob passes from options.other.
      parts << QStringLiteral("[1:a]") + format + label;
    }
  }
  parts << labels + QStringLiteral("concat=n=%1:v=0:a=1[out]").arg(kept.size());
  return parts.join(QLatin1Char(';'));
}

}  // namespace kelvo
