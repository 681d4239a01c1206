/*
 * Holds one media item of the roll and carries it to and from its stored JSON form. The with...
 * methods leave the item as it is and return a changed copy. The taken time is kept in
 * microseconds and converted only at the edges: to local time for display and to UTC text for
 * storage. Reading is lenient about everything but the path and the kind.
 */
#include "services/camera_item.h"

#include "clock.h"
#include "local_time_text.h"

#include <algorithm>

namespace kelvo {

CameraItem::CameraItem(QString path, QString name, QString mime, CameraKind kind, std::int64_t takenAtMicros,
                       std::vector<TimedWords> words, std::optional<QString> pairId, std::optional<QString> side)
    : pairId_(std::move(pairId)),
      side_(std::move(side)),
      path_(std::move(path)),
      name_(std::move(name)),
      mime_(std::move(mime)),
      kind_(kind),
      takenAt_(takenAtMicros),
      words_(std::move(words)) {}

QDateTime CameraItem::takenAt() const {
  // Floor division, so times before 1970 land on the right millisecond.
  std::int64_t millis = takenAt_ / 1000;
  // Division rounds toward zero: -1 microsecond gives 0 with remainder -1, and the step down makes
  // it millisecond -1.
  if (takenAt_ % 1000 < 0) --millis;
  return QDateTime::fromMSecsSinceEpoch(millis).toLocalTime();
}

CameraItem CameraItem::withWords(std::vector<TimedWords> words) const {
  CameraItem copy = *this;
  copy.words_ = std::move(words);
  return copy;
}

CameraItem CameraItem::withTakenAt(std::int64_t micros) const {
  CameraItem copy = *this;
  copy.takenAt_ = micros;
  return copy;
}

CameraItem CameraItem::withFreeTime(const std::set<std::int64_t>& taken) const {
  // Moves on one microsecond at a time until the time is unused: 5 with {5, 6} taken becomes 7.
  // Entry ids are built from this time, so items sharing it would share an id.
  std::int64_t at = takenAt_;
  while (taken.count(at) != 0) ++at;
  return at == takenAt_ ? *this : withTakenAt(at);
}

QString utcTimeText(std::int64_t micros) {
  std::int64_t millis = micros / 1000;
  std::int64_t rest = micros % 1000;
  // Borrows a millisecond so the rest is never negative: -1 becomes millisecond -1 and rest 999,
  // written "1969-12-31T23:59:59.999999Z".
  if (rest < 0) {
    --millis;
    rest += 1000;
  }
  QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // Padded to three digits, as a rest of 5 means ".zzz005"; a whole millisecond keeps the short
  // form.
  if (rest != 0) text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
  return text + QLatin1Char('Z');
}

Json CameraItem::toJson() const {
  Json object = Json::object();
  object["path"] = kelvo::toJson(path_);
  object["name"] = kelvo::toJson(name_);
  object["mime"] = kelvo::toJson(mime_);
  object["kind"] = std::string(kCameraKindNames.name(kind_));
  object["takenAt"] = kelvo::toJson(utcTimeText(takenAt_));
  // Empty words and unset optionals are left out; fromJson reads a missing key back as the same
  // empty value.
  if (!words_.empty()) object["words"] = TimedWords::listToJson(words_);
  if (pairId_) object["pairId"] = kelvo::toJson(*pairId_);
  if (side_) object["side"] = kelvo::toJson(*side_);
  return object;
}

namespace {

// The text form of a stored value: a string as itself, anything else as JSON.
QString textOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

}  // namespace

// Gives nullopt when the path is missing or the kind is missing or unknown. A missing name falls
// back to the whole path, and words that cannot be read become none.
std::optional<CameraItem> CameraItem::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto path = jsonString(value, "path");
  if (!path) return std::nullopt;
  const auto kindName = jsonString(value, "kind");
  if (!kindName) return std::nullopt;
  const auto kind = kCameraKindNames.find(kindName->toStdString());
  if (!kind) return std::nullopt;
  const QString name = jsonString(value, "name").value_or(*path);
  const QString mime = jsonString(value, "mime").value_or(QString());
  std::optional<std::int64_t> takenAt;
  if (auto found = value.find("takenAt"); found != value.end()) takenAt = parseIsoTime(textOf(*found));
  std::vector<TimedWords> words;
  if (auto found = value.find("words"); found != value.end()) words = TimedWords::listFromJson(*found).value_or(words);
  // A taken time that is missing or cannot be read becomes the present moment, so such an item
  // sorts among the newest.
  return CameraItem(*path, name, mime, *kind, takenAt.value_or(Clock::nowMicros()), std::move(words),
                    jsonString(value, "pairId"), jsonString(value, "side"));
}

void sortNewestFirst(std::vector<CameraItem>& items) {
  // The stable sort keeps items with equal times in the order they came in.
  std::stable_sort(items.begin(), items.end(), [](const CameraItem& a, const CameraItem& b) {
    return a.takenAtMicros() > b.takenAtMicros();
  });
}

QString lastComponent(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  // Without a separator the cut is -1, so the whole path is returned; a path ending in a separator
  // gives "".
  return path.mid(cut + 1);
}

}  // namespace kelvo
