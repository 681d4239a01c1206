// The reopening of the screens that were open over the home screen when the
// application last ran, and the last-use stamp that decides it.
#include "ui/taken_items.h"

#include "services/camera_browse.h"
#include "services/camera_roll.h"

#include "background.h"
#include "clock.h"
#include "debug_log.h"
#include "preferences.h"
#include "still_shown.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

namespace kelvo {
namespace {

constexpr std::int64_t kFreshAfterMs = 30LL * 60 * 1000;

// Stamps the last use: now, in milliseconds since the epoch. The store can
// go while a stamp is on its way (a window hidden as its store is closed):
// a store that is gone is not stamped, and not touched after the write.
QCoro::Task<void> stampUse(QPointer<Preferences> store) {
  if (!store) co_return;
  try {
    auto writing = store->setInt(TakenItems::kUsedAtKey, Clock::now().toMSecsSinceEpoch());
    co_await std::move(writing);
  } catch (const std::exception& error) {
    debugLog("app launch", error);
  }
}

// Stamps the last use when the watched window is hidden (minimised or
// closed): the application was in use until then.
class HideWatcher final : public QObject {
 public:
  HideWatcher(QObject* parent, QPointer<Preferences> store) : QObject(parent), store_(std::move(store)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) startLogged(stampUse(store_), "app launch");
    return false;
  }

 private:
  QPointer<Preferences> store_;
};

QString textOf(const Json& screen, const char* key) {
  const auto found = screen.find(key);
  return found != screen.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

}  // namespace

std::vector<Json> TakenItems::rememberedScreens(const QString& text) {
  std::vector<Json> screens;
  const std::optional<Json> list = parseJson(text.toStdString());
  if (!list || !list->is_array()) {
    debugLog("camera", QStringLiteral("the remembered screens are not a JSON array"));
    return screens;
  }
  for (const Json& screen : *list)
    if (screen.is_object()) screens.push_back(screen);
  return screens;
}

QCoro::Task<void> TakenItems::used() { return stampUse(liveStore_); }

std::optional<QDateTime> TakenItems::lastUsed() const {
  try {
    const std::optional<std::int64_t> stamp = store_.getInt(kUsedAtKey);
    if (!stamp) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*stamp);
  } catch (const std::exception& error) {
    debugLog("app launch", error);
    return std::nullopt;
  }
}

void TakenItems::watchUse() {
  if (watching_) return;
  watching_ = true;
  startLogged(used(), "app launch");
  // Resumed, or hidden: the application was in use until now. On the
  // desktop it is hidden when its window is minimised or closed.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive || state == Qt::ApplicationHidden) startLogged(used(), "app launch");
  });
  if (screen_) screen_->window()->installEventFilter(new HideWatcher(this, liveStore_));
}

QCoro::Task<void> TakenItems::reopenScreens(Json fresh, Reopen reopen) {
  auto shown = stillShown(this);
  const std::optional<QDateTime> last = lastUsed();
  watchUse();
  std::vector<Json> stored;
  if (const std::optional<QString> text = store_.getString(kScreensKey)) stored = rememberedScreens(*text);
  // This system cannot tell how it was started: the stored screens when it
  // was in use less than 30 minutes ago, else the fresh one.
  const bool recent = last && Clock::now().toMSecsSinceEpoch() - last->toMSecsSinceEpoch() < kFreshAfterMs;
  const std::vector<Json> screens = recent ? stored : std::vector<Json>{fresh};
  for (const Json& screen : screens) {
    if (!shown || !screen_) co_return;
    auto reopening = reopen(screen);
    const bool opened = co_await std::move(reopening);
    if (!opened || !shown) co_return;
    auto frame = Clock::pause(std::chrono::milliseconds(16));
    co_await std::move(frame);
  }
}

QCoro::Task<std::optional<CameraItem>> TakenItems::waitFor(std::function<std::optional<CameraItem>()> find) {
  auto shown = stillShown(this);
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (!shown || !screen_) co_return std::nullopt;
    if (std::optional<CameraItem> found = find()) co_return std::optional<CameraItem>(*found);
    auto waiting = Clock::pause(std::chrono::milliseconds(250));
    co_await std::move(waiting);
  }
  co_return std::nullopt;
}

std::optional<CameraItem> TakenItems::itemWithPath(const QString& path) const {
  for (const CameraItem& each : *roll_.items())
    if (each.path() == path) return each;
  return std::nullopt;
}

std::optional<CameraEntry> TakenItems::entryWithId(const QString& id) const {
  for (const CameraEntry& each : allEntries())
    if (each.id() == id) return each;
  return std::nullopt;
}

QCoro::Task<bool> TakenItems::reopenOne(Json screen) {
  auto shown = stillShown(this);
  TakenItems* taken = this;
  const QString kind = textOf(screen, "s");
  const auto pathValue = screen.find("path");
  const bool hasPath = pathValue != screen.end() && pathValue->is_string();
  const QString path = hasPath ? QString::fromStdString(pathValue->get<std::string>()) : QString();
  const auto idValue = screen.find("id");
  const bool hasId = idValue != screen.end() && idValue->is_string();
  const QString id = hasId ? QString::fromStdString(idValue->get<std::string>()) : QString();
  const auto itemWithPath = [taken, path] { return taken->itemWithPath(path); };
  const auto itemWithId = [taken, id]() -> std::optional<CameraItem> {
    const std::optional<CameraEntry> entry = taken->entryWithId(id);
    return entry ? std::optional<CameraItem>(entry->item()) : std::nullopt;
  };

  if (kind == QStringLiteral("open") || kind == QStringLiteral("entryEdit")) {
    auto waiting = waitFor(itemWithId);
    const std::optional<CameraItem> found = co_await std::move(waiting);
    if (!found || !shown || !screen_) co_return false;
    const CameraEntry entry = CameraEntry::roll(*found);
    startLogged(kind == QStringLiteral("open") ? openEntry(entry) : editEntryPhoto(entry), "camera");
    co_return true;
  }
  if (kind == QStringLiteral("edit") || kind == QStringLiteral("filter")) {
    if (!hasPath) co_return false;
    auto waiting = waitFor(itemWithPath);
    const std::optional<CameraItem> found = co_await std::move(waiting);
    if (!found || !shown || !screen_) co_return false;
    startLogged(kind == QStringLiteral("edit") ? edit(*found) : filter(*found), "camera");
    co_return true;
  }
  if (kind != QStringLiteral("full") || !hasPath) co_return false;
  const auto ownValue = screen.find("own");
  const bool own = !(ownValue != screen.end() && ownValue->is_boolean() && !ownValue->get<bool>());
  std::optional<CameraItem> item;
  if (own) {
    auto waiting = waitFor(itemWithPath);
    item = co_await std::move(waiting);
  } else if (hasId) {
    // Never stored by this system: wait for the entry as for "open", then
    // reopen nothing.
    auto waiting = waitFor(itemWithId);
    (void)co_await std::move(waiting);
    co_return false;
  } else if (QFileInfo::exists(path)) {
    const QString name = textOf(screen, "name");
    const QString mime = textOf(screen, "mime");
    item = CameraItem(path, name.isEmpty() ? QStringLiteral("photo") : name,
                      mime.isEmpty() ? QStringLiteral("image/jpeg") : mime, CameraKind::photo, Clock::nowMicros());
  }
  if (!item || !shown || !screen_) co_return false;
  startLogged(fullScreen(*item, own), "camera");
  co_return true;
}

}  // namespace kelvo
