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
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace kelvo {
namespace {

constexpr std::int64_t kFreshAfterMs = 30LL * 60 * 1000;

QCoro::Task<void> pause(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await qCoro(&timer, &QTimer::timeout);
}

QString textOf(const Json& screen, const char* key) {
  const auto found = screen.find(key);
  return found != screen.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

}  // namespace

QCoro::Task<void> TakenItems::used() {
  try {
    auto writing = store_.setInt(kUsedAtKey, Clock::now().toMSecsSinceEpoch());
    co_await std::move(writing);
  } catch (const std::exception& error) {
    debugLog("app launch", error);
  }
}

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
  // Resumed, or hidden: the application was in use until now.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive || state == Qt::ApplicationHidden) startLogged(used(), "app launch");
  });
}

QCoro::Task<void> TakenItems::reopenScreens(Json fresh, Reopen reopen) {
  auto shown = stillShown(this);
  const std::optional<QDateTime> last = lastUsed();
  watchUse();
  std::vector<Json> stored;
  if (const std::optional<QString> text = store_.getString(kScreensKey)) {
    const std::optional<Json> list = parseJson(text->toStdString());
    if (!list || !list->is_array()) {
      debugLog("camera", QStringLiteral("the remembered screens are not a JSON array"));
    } else {
      for (const Json& screen : *list)
        if (screen.is_object()) stored.push_back(screen);
    }
  }
  // This system cannot tell how it was started: the stored screens when it
  // was in use less than 30 minutes ago, else the fresh one.
  const bool recent = last && Clock::now().toMSecsSinceEpoch() - last->toMSecsSinceEpoch() < kFreshAfterMs;
  const std::vector<Json> screens = recent ? stored : std::vector<Json>{fresh};
  for (const Json& screen : screens) {
    if (!shown || !screen_) co_return;
    auto reopening = reopen(screen);
    const bool opened = co_await std::move(reopening);
    if (!opened || !shown) co_return;
    auto frame = pause(16);
    co_await std::move(frame);
  }
}

QCoro::Task<std::optional<CameraItem>> TakenItems::waitFor(std::function<std::optional<CameraItem>()> find) {
  auto shown = stillShown(this);
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (!shown || !screen_) co_return std::nullopt;
    if (std::optional<CameraItem> found = find()) co_return std::optional<CameraItem>(*found);
    auto waiting = pause(250);
    co_await std::move(waiting);
  }
  co_return std::nullopt;
}

QCoro::Task<bool> TakenItems::reopenOne(Json screen) {
  auto shown = stillShown(this);
  if (textOf(screen, "s") == QStringLiteral("open")) {
    const QString id = textOf(screen, "id");
    TakenItems* taken = this;
    auto waiting = waitFor([taken, id]() -> std::optional<CameraItem> {
      for (const CameraEntry& each : taken->allEntries())
        if (each.id() == id) return each.item();
      return std::nullopt;
    });
    const std::optional<CameraItem> found = co_await std::move(waiting);
    const std::optional<CameraEntry> entry = found ? std::optional<CameraEntry>(CameraEntry::roll(*found)) : std::nullopt;
    if (!entry || !shown || !screen_) co_return false;
    startLogged(openEntry(*entry), "camera");
    co_return true;
  }
  if (textOf(screen, "s") != QStringLiteral("full")) co_return false;
  const auto pathValue = screen.find("path");
  if (pathValue == screen.end() || !pathValue->is_string()) co_return false;
  const QString path = QString::fromStdString(pathValue->get<std::string>());
  const auto ownValue = screen.find("own");
  const bool own = !(ownValue != screen.end() && ownValue->is_boolean() && !ownValue->get<bool>());
  std::optional<CameraItem> item;
  if (own) {
    CameraRoll* roll = &roll_;
    auto waiting = waitFor([roll, path]() -> std::optional<CameraItem> {
      for (const CameraItem& each : *roll->items())
        if (each.path() == path) return each;
      return std::nullopt;
    });
    item = co_await std::move(waiting);
  } else if (!screen.contains("id") || !screen["id"].is_string()) {
    if (QFileInfo::exists(path)) {
      const QString name = textOf(screen, "name");
      const QString mime = textOf(screen, "mime");
      item = CameraItem(path, name.isEmpty() ? QStringLiteral("photo") : name,
                        mime.isEmpty() ? QStringLiteral("image/jpeg") : mime, CameraKind::photo, Clock::nowMicros());
    }
  }
  if (!item || !shown || !screen_) co_return false;
  startLogged(fullScreen(*item, own), "camera");
  co_return true;
}

}  // namespace kelvo
