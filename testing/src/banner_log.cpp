#include "banner_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace kelvo::testing {
namespace {

QStringList& shown() {
  static QStringList texts;
  return texts;
}

// The banner bears its text as its accessible name and is placed into the
// window's overlay host once made: its parent change is the moment it is
// shown.
class BannerListener final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ParentChange && watched->isWidgetType() &&
        watched->objectName() == QLatin1String("NotificationBanner")) {
      const auto* banner = static_cast<QWidget*>(watched);
      if (banner->parentWidget() != nullptr) shown().append(banner->accessibleName());
    }
    return false;
  }
};

}  // namespace

QStringList bannersShown() { return shown(); }

std::optional<QString> lastBanner() {
  if (shown().isEmpty()) return std::nullopt;
  return shown().constLast();
}

void forgetBanners() { shown().clear(); }

void listenForBanners() {
  static BannerListener* listener = nullptr;
  if (listener != nullptr || QCoreApplication::instance() == nullptr) return;
  listener = new BannerListener(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(listener);
}

}  // namespace kelvo::testing
