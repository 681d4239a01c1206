// The drafts' care for a file that cannot be read: it is moved aside under
// a name that says so, and told, before a new draft may take its place.
#include "services/media_drafts.h"

#include "debug_log.h"
#include "kept_aside.h"
#include "worker.h"

namespace kelvo {

QString MediaDrafts::kindOf(const QString& key) { return key.left(key.lastIndexOf(QLatin1Char('-'))); }

QCoro::Task<void> MediaDrafts::keepAside(QString key, QString path, JsonRead read) {
  constexpr std::string_view area = "drafts";
  const QString why = read.error.isEmpty() ? QStringLiteral("%1 does not hold a JSON object").arg(path) : read.error;
  if (read.status == JsonReadStatus::inaccessible) {
    // Out of reach, not damaged: left where it is, and not written over.
    held_.insert(key);
    debugLog(area, QStringLiteral("%1; the draft is not written over").arg(why));
    co_return;
  }
  auto moving = onWorker([path] { return moveAside(path); });
  const std::optional<QString> aside = co_await std::move(moving);
  if (!aside) {
    held_.insert(key);
    debugLog(area, QStringLiteral("%1, and it could not be moved aside: it is not written over").arg(why));
    co_return;
  }
  debugLog(area, QStringLiteral("%1; it is kept as %2").arg(why, *aside));
  emit keptAside(kindOf(key), *aside);
}

}  // namespace kelvo
