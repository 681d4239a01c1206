#include "services/stored_roll.h"

#include "services/timed_words.h"

#include "json_files.h"
#include "local_time_text.h"

#include <QDir>

#include <set>

namespace kelvo {
namespace {

// The most elements a notice names, the rest counted, and the most of each
// name it shows.
constexpr qsizetype kNamed = 5;
constexpr qsizetype kNameLength = 200;

// Whether the stored item's time reads as it was stored.
bool timeReads(const Json& element) {
  const auto takenAt = element.find("takenAt");
  return takenAt != element.end() && takenAt->is_string() &&
         parseIsoTime(QString::fromStdString(takenAt->get<std::string>()));
}

// Whether every field of the stored item reads as it was stored: an item
// whose time or words do not read is listed as taken now, or without the
// words that do not read, so the stored value is kept aside first.
bool readsWhole(const Json& element) {
  if (!timeReads(element)) return false;
  const auto words = element.find("words");
  if (words == element.end()) return true;
  const std::optional<std::vector<TimedWords>> read = TimedWords::listFromJson(*words);
  return read && read->size() == words->size();
}

// How the user knows an element that gives no item: its path, else its
// name, else its place in the list (counted from 1); and its path.
UnreadElement unreadOf(const Json& element, std::size_t index) {
  UnreadElement unread{QStringLiteral("item %1 of the list").arg(index + 1),
                       jsonString(element, "path").value_or(QString())};
  for (const char* key : {"path", "name"}) {
    std::optional<QString> text = jsonString(element, key);
    if (!text || text->isEmpty()) continue;
    if (text->size() > kNameLength) *text = text->left(kNameLength) + QChar(0x2026);
    unread.name = QLatin1Char('"') + QDir::toNativeSeparators(*text) + QLatin1Char('"');
    break;
  }
  return unread;
}

}  // namespace

StoredRoll readStoredRoll(const std::optional<QString>& text) {
  StoredRoll read;
  const std::optional<Json> parsed = text ? parseJson(text->toStdString()) : std::nullopt;
  if (!parsed || !parsed->is_array()) {
    read.damaged = true;
    return read;
  }
  // The items taken at the time of reading, by place in `items`: each is
  // given a time of its own, as the entry ids are made from it.
  std::vector<std::size_t> readNow;
  std::set<std::int64_t> taken;
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    const Json& element = (*parsed)[i];
    std::optional<CameraItem> item = CameraItem::fromJson(element);
    if (!item) {
      read.unread.push_back(unreadOf(element, i));
      read.damaged = true;
      continue;
    }
    if (!readsWhole(element)) read.damaged = true;
    if (timeReads(element))
      taken.insert(item->takenAtMicros());
    else
      readNow.push_back(read.items.size());
    read.items.push_back(std::move(*item));
  }
  for (std::size_t at : readNow) {
    read.items[at] = read.items[at].withFreeTime(taken);
    taken.insert(read.items[at].takenAtMicros());
  }
  return read;
}

QString unreadSentence(const std::vector<UnreadElement>& elements, const std::vector<CameraItem>& listed) {
  std::set<QString> paths;
  for (const CameraItem& item : listed) paths.insert(QDir::cleanPath(item.path()));
  QStringList unread;
  for (const UnreadElement& element : elements)
    if (element.path.isEmpty() || !paths.count(QDir::cleanPath(element.path))) unread << element.name;
  if (unread.isEmpty()) return {};
  QString names = unread.mid(0, kNamed).join(QStringLiteral(", "));
  if (unread.size() > kNamed) names += QStringLiteral(" and %1 more").arg(unread.size() - kNamed);
  return (unread.size() == 1 ? QStringLiteral("Not listed, as it could not be read: %1.")
                             : QStringLiteral("Not listed, as they could not be read: %1."))
      .arg(names);
}

}  // namespace kelvo
