/*
 * Turns an edit into an FFmpeg filter text, into yes-or-no answers about what "Done" must do, into
 * display values, and into JSON and back. The functions keep no state about an edit: each works
 * from the values it is given. Reading a draft is forgiving, since a missing or ill-typed value
 * falls back to a default and numbers are clamped. The keys and units written by draftOf must stay
 * in step with editFromDraft and its helpers.
 */
#include "services/video_edit_state.h"

#include "services/media_drafts.h"

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
// A stored crop must leave the crop page's clamps a valid range.
constexpr double kMinCropSide = 0.1;
constexpr double kSlack = 1e-9;
// A caption's size, as the text sheet offers it.
constexpr double kMinCaptionSize = 0.5;
constexpr double kMaxCaptionSize = 3.0;

QString fourDecimals(double value) { return QString::number(value, 'f', 4); }

std::int64_t wholeMs(double ms) { return std::llround(ms); }

double numberOr(const Json& object, const char* key, double fallback) {
  return jsonNumber(object, key).value_or(fallback);
}

// A value's text form: a string as it is, anything else as JSON writes it.
QString textForm(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// Keeps the lowest two bits, which wraps whole turns in both directions: 5 becomes 1 and -1
// becomes 3. Unsigned numbers are read as such because the largest do not fit a signed 64-bit
// value. A missing or fractional number means no turn.
int turnsFrom(const Json& draft) {
  const auto found = draft.find("turns");
  if (found == draft.end() || !found->is_number_integer()) return 0;
  if (found->is_number_unsigned()) return int(found->get<std::uint64_t>() & 3U);
  return int(found->get<std::int64_t>() & 3);
}

// Reads left, top, width, height and answers edges. One bad element drops the whole crop rather
// than repairing it.
std::optional<CropRect> cropFrom(const Json& draft) {
  const auto found = draft.find("crop");
  if (found == draft.end() || !found->is_array() || found->size() != 4) return std::nullopt;
  for (const Json& each : *found)
    if (!each.is_number()) return std::nullopt;
  const double left = (*found)[0].get<double>(), top = (*found)[1].get<double>();
  const double width = (*found)[2].get<double>(), height = (*found)[3].get<double>();
  if (left < 0 || top < 0 || width < kMinCropSide - kSlack || height < kMinCropSide - kSlack) return std::nullopt;
  if (left + width > 1 + kSlack || top + height > 1 + kSlack) return std::nullopt;
  // The slack above lets a sum end a hair over 1; the edge is cut back so that it stays within the
  // picture.
  return CropRect{left, top, std::min(1.0, left + width), std::min(1.0, top + height)};
}

std::vector<Caption> captionsFrom(const Json& draft) {
  std::vector<Caption> texts;
  const auto found = draft.find("captions");
  if (found == draft.end() || !found->is_array()) return texts;
  for (const Json& each : *found) {
    // An entry without a usable text is skipped on its own, and the others are kept.
    if (!each.is_object()) continue;
    const auto text = jsonString(each, "text");
    if (!text) continue;
    const auto colour = jsonInteger(each, "color");
    // Masking to 32 bits also accepts a colour stored as a negative number: -1 becomes 0xFFFFFFFF,
    // opaque white.
    const QRgb rgb = colour ? QRgb(std::uint64_t(*colour) & 0xFFFFFFFFU) : kWhite;
    const bool boxed = jsonBool(each, "boxed").value_or(false);
    // The text sheet's own range: a stored size beyond it asks for a font
    // thousands of pixels high.
    TextChoice choice(*text, rgb, boxed, std::clamp(numberOr(each, "size", 1), kMinCaptionSize, kMaxCaptionSize));
    texts.push_back({std::move(choice), std::clamp(numberOr(each, "x", 0.5), 0.0, 1.0),
                     std::clamp(numberOr(each, "y", 0.3), 0.0, 1.0)});
  }
  return texts;
}

}  // namespace

// The order matters: a mirror before a quarter turn gives another picture than the same mirror
// after it, and the crop's fractions refer to the picture already turned.
QString shapeChain(Mirror mirror, int turns, const std::optional<CropRect>& crop) {
  QStringList parts;
  if (mirror == Mirror::selfie) parts << QStringLiteral("hflip");
  if (mirror == Mirror::vertical) parts << QStringLiteral("vflip");
  switch (turns) {
    case 1: parts << QStringLiteral("transpose=1"); break;
    case 2: parts << QStringLiteral("hflip,vflip"); break;
    case 3: parts << QStringLiteral("transpose=2"); break;
    default: break;
  }
  if (crop) {
    // Sizes are halved, truncated and doubled to make them even: a width of 0.8 on 1001 pixels
    // gives 800.8, then 400, then 800. QString::number ignores the locale, so the decimal mark is
    // a point; a comma would end the filter.
    parts << QStringLiteral("crop=trunc(iw*%1/2)*2:trunc(ih*%2/2)*2:trunc(iw*%3):trunc(ih*%4)")
                 .arg(fourDecimals(crop->width()), fourDecimals(crop->height()), fourDecimals(crop->left),
                      fourDecimals(crop->top));
  }
  return parts.join(QLatin1Char(','));
}

bool editRemade(const VideoEdit& edit, std::int64_t lengthMs) {
  if (!edit.trim) return false;
  // The shape and the spoken captions are left out because they have passes of their own;
  // editChanged adds them.
  return edit.mute || edit.trim->start > 0 || edit.trim->end < double(lengthMs) || edit.song || !edit.texts.empty();
}

bool editChanged(const VideoEdit& edit, std::int64_t lengthMs) {
  if (!edit.trim) return false;
  return editRemade(edit, lengthMs) || !shapeChain(edit).isEmpty() || edit.spoken.has_value();
}

std::optional<TrimMove> moveTrim(TrimRange proposed, double builtStart) {
  if (proposed.end - proposed.start < kMinTrimMs) return std::nullopt;
  // The comparison is exact, so the caller must hand back the unmoved start unchanged. With a
  // built start of 1000, a proposal of 1000 to 4000 seeks to 4000, and 1200 to 4000 seeks to 1200.
  const double target = proposed.start == builtStart ? proposed.end : proposed.start;
  return TrimMove{proposed, wholeMs(target)};
}

QString trimTimeText(double ms) {
  // Rounds to whole milliseconds first and truncates after that: 999.6 shows as 0:01.0, but 59999
  // as 0:59.9. Negative times show as zero.
  const std::int64_t total = std::max<std::int64_t>(0, wholeMs(ms));
  const std::int64_t seconds = (total / 1000) % 60;
  return QStringLiteral("%1:%2.%3")
      .arg(total / 60000)
      .arg(seconds, 2, 10, QLatin1Char('0'))
      .arg((total % 1000) / 100);
}

double shownTrimTime(double ms, double length) {
  if (ms >= length) return std::max(0.0, length);
  // Rounding up may pass the end, hence the clamp: 12390 of 12395 rounds to 12400 and becomes
  // 12395, while 12340 becomes 12300.
  return std::clamp(std::round(ms / 100) * 100, 0.0, std::max(0.0, length));
}

double turnedAspect(double aspect, int turns) {
  // An aspect of zero or less passes through, which avoids dividing by zero.
  if (aspect <= 0) return aspect;
  return turns % 2 == 1 ? 1.0 / aspect : aspect;
}

double shownAspect(double aspect, int turns, const std::optional<CropRect>& crop) {
  const double turned = turnedAspect(aspect, turns);
  if (!crop || crop->height() <= 0) return turned;
  // The crop's sides are fractions of different lengths, so their ratio scales the aspect: 1.6
  // with a crop 0.5 wide and 0.8 high gives 1.0.
  return turned * crop->width() / crop->height();
}

Json draftOf(const VideoEdit& edit) {
  const TrimRange trim = edit.trim.value_or(TrimRange{});
  Json draft = Json::object();
  draft["start"] = trim.start;
  draft["end"] = trim.end;
  draft["mute"] = edit.mute;
  draft["mirror"] = std::string(kMirrorNames.name(edit.mirror));
  draft["turns"] = edit.turns;
  if (edit.crop) draft["crop"] = Json::array({edit.crop->left, edit.crop->top, edit.crop->width(), edit.crop->height()});
  if (edit.song) draft["song"] = edit.song->toStdString();
  draft["songName"] = edit.songName.toStdString();
  draft["keepSound"] = edit.keepSound;
  draft["songVolume"] = edit.songVolume;
  Json captions = Json::array();
  for (const Caption& each : edit.texts) {
    Json caption = Json::object();
    caption["text"] = each.choice.text().toStdString();
    caption["color"] = std::uint32_t(each.choice.colour());
    caption["boxed"] = each.choice.boxed();
    caption["size"] = each.choice.size();
    caption["x"] = each.x;
    caption["y"] = each.y;
    captions.push_back(std::move(caption));
  }
  draft["captions"] = std::move(captions);
  if (edit.spoken) draft["spoken"] = TimedWords::listToJson(*edit.spoken);
  return draft;
}

VideoEdit editFromDraft(const Json& draft, std::int64_t lengthMs) {
  VideoEdit edit;
  const double length = double(std::max<std::int64_t>(0, lengthMs));
  const Json object = draft.is_object() ? draft : Json::object();
  const double start = std::clamp(numberOr(object, "start", 0), 0.0, length);
  // The start is settled first because it is the lower bound here. A stored 6000 to 7000 on a
  // video of 5000 becomes 5000 to 5000, never a reversed range.
  const double end = std::clamp(numberOr(object, "end", length), start, length);
  edit.trim = TrimRange{start, end};
  edit.mute = jsonBool(object, "mute").value_or(false);
  if (const auto found = object.find("mirror"); found != object.end())
    edit.mirror = kMirrorNames.from(textForm(*found), Mirror::none);
  edit.turns = turnsFrom(object);
  edit.crop = cropFrom(object);
  edit.song = jsonString(object, "song");
  // draftOf writes the name even without a song; here it is dropped in that case.
  if (edit.song) {
    const auto name = object.find("songName");
    edit.songName = name == object.end() ? QString() : textForm(*name);
  }
  edit.keepSound = jsonBool(object, "keepSound").value_or(true);
  edit.songVolume = std::clamp(numberOr(object, "songVolume", 1), 0.0, 1.0);
  edit.texts = captionsFrom(object);
  if (const auto found = object.find("spoken"); found != object.end())
    edit.spoken = TimedWords::listFromJson(*found);
  return edit;
}

std::optional<QString> unusableVideoDraft(const Json& draft) {
  using V = MediaDrafts::Value;
  // These are the keys draftOf writes, so a key added there belongs here too. The check is built
  // on the first call and reused.
  static const MediaDrafts::Check check = MediaDrafts::holdingAnyOf(
      {{"start", V::number}, {"end", V::number}, {"mute", V::flag}, {"mirror", V::text}, {"turns", V::number},
       {"crop", V::list}, {"song", V::text}, {"songName", V::text}, {"keepSound", V::flag},
       {"songVolume", V::number}, {"captions", V::list}, {"spoken", V::list}});
  return check(draft);
}

}  // namespace kelvo
