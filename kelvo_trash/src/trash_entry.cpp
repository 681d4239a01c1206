/*
 * Carries one trashed item between memory and an element of the bin's index. An element that
 * fromJson turns down counts as damage in readIndex, and loadBin then sets the index aside and
 * rebuilds it.
 */
#include "trash_entry.h"

#include "local_time_text.h"
#include "trash_paths.h"

namespace kelvo {

TrashEntry::TrashEntry(QString bin, QString from, std::int64_t at, bool folder, std::optional<Json> extra)
    : bin_(std::move(bin)), from_(std::move(from)), at_(at), folder_(folder), extra_(std::move(extra)) {}

QString TrashEntry::name() const {
  if (originKnown()) return TrashPaths::nameOf(from_);
  const QString inBin = TrashPaths::nameOf(bin_);
  const qsizetype stamp = inBin.indexOf(QLatin1Char('_'));
  // The cut is at the first underscore, so "170_a_b.txt" gives "a_b.txt"; a name without an
  // underscore, or one that starts with it, stays whole.
  return stamp > 0 ? inBin.mid(stamp + 1) : inBin;
}

Json TrashEntry::toJson() const {
  Json object = Json::object();
  object["bin"] = kelvo::toJson(bin_);
  object["from"] = kelvo::toJson(from_);
  object["at"] = kelvo::toJson(localTimeText(at_));
  object["folder"] = folder_;
  if (extra_) object["extra"] = *extra_;
  return object;
}

std::optional<TrashEntry> TrashEntry::fromJson(const Json& value) {
  const auto bin = jsonString(value, "bin");
  const auto from = jsonString(value, "from");
  if (!bin || !from) return std::nullopt;
  const auto atValue = value.find("at");
  if (atValue == value.end()) return std::nullopt;
  // A value that is not a string goes to the parser as its JSON text, so parseIsoTime alone
  // decides whether it reads as a time.
  const std::string atText = atValue->is_string() ? atValue->get<std::string>() : atValue->dump();
  const auto at = parseIsoTime(QString::fromStdString(atText));
  if (!at) return std::nullopt;
  const auto folder = value.find("folder");
  const auto extra = value.find("extra");
  return TrashEntry(*bin, *from, *at, folder != value.end() && *folder == Json(true),
                    extra != value.end() && extra->is_object() ? std::optional<Json>(*extra) : std::nullopt);
}

}  // namespace kelvo
