// The drafts' care for a file that cannot be read or used: it is moved
// aside under a name that says so, and told, before a new draft may take
// its place.
#include "services/media_drafts.h"

#include "debug_log.h"
#include "kept_aside.h"
#include "kept_aside_drafts.h"
#include "worker.h"

#include <QFileInfo>

namespace kelvo {
namespace {

constexpr std::string_view kArea = "drafts";

bool holds(const Json& value, MediaDrafts::Value kind) {
  switch (kind) {
    case MediaDrafts::Value::number: return value.is_number();
    case MediaDrafts::Value::text: return value.is_string();
    case MediaDrafts::Value::flag: return value.is_boolean();
    case MediaDrafts::Value::list: return value.is_array();
    case MediaDrafts::Value::map: return value.is_object();
    case MediaDrafts::Value::null: return value.is_null();
  }
  return false;
}

}  // namespace

MediaDrafts::Check MediaDrafts::holdingAnyOf(std::vector<std::pair<std::string, Value>> keys) {
  return [keys = std::move(keys)](const Json& draft) -> std::optional<QString> {
    for (const auto& [name, kind] : keys) {
      const auto found = draft.find(name);
      if (found != draft.end() && holds(*found, kind)) return std::nullopt;
    }
    return QStringLiteral("it holds nothing its editor reads");
  };
}

std::optional<QString> MediaDrafts::unusable(const Json& draft, const Check& check) {
  if (const auto version = draft.find("version"); version != draft.end()) {
    if (!version->is_number_integer() || version->get<long long>() > kVersion)
      return QStringLiteral("it was stored by a newer version of the app");
  }
  if (!check) return std::nullopt;
  return check(draft);
}

QString MediaDrafts::kindOf(const QString& key) { return key.left(key.lastIndexOf(QLatin1Char('-'))); }

QStringList MediaDrafts::takeKeptAside() { return KeptAsideDrafts::instance().take(); }

QCoro::Task<void> MediaDrafts::keepAside(QString key, QString path, JsonRead read) {
  const QString why = read.error.isEmpty() ? QStringLiteral("%1 does not hold a JSON object").arg(path) : read.error;
  if (read.status == JsonReadStatus::inaccessible) {
    // Out of reach, not damaged: left where it is, and not written over.
    held_.insert(key);
    debugLog(kArea, QStringLiteral("%1; the draft is not written over").arg(why));
    co_return;
  }
  auto moving = onWorker([path] { return moveAside(path); });
  const std::optional<QString> aside = co_await std::move(moving);
  if (!aside) {
    held_.insert(key);
    debugLog(kArea, QStringLiteral("%1, and it could not be moved aside: it is not written over").arg(why));
    co_return;
  }
  // Its file is aside: the key takes new drafts again.
  held_.remove(key);
  debugLog(kArea, QStringLiteral("%1; it is kept as %2").arg(why, *aside));
  KeptAsideDrafts::instance().add(*aside);
  emit keptAside(kindOf(key), *aside);
}

QCoro::Task<bool> MediaDrafts::released(QString key, QString path) {
  if (!held_.contains(key)) co_return true;
  auto looking = onWorker([path] { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); });
  if (co_await std::move(looking)) co_return false;
  held_.remove(key);
  co_return true;
}

}  // namespace kelvo
