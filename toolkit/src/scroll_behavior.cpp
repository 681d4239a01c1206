/*
 * Turns scrollbars off on scroll areas as they are shown, by watching Show events across the whole
 * application through one event filter. A behaviour set for a single area is held by a child
 * object of that area, found again through a dynamic property, and takes precedence over the
 * installed one. Both install() and setFor() make sure the filter exists, which needs a
 * QCoreApplication.
 */
#include "scroll_behavior.h"

#include <QApplication>
#include <QEvent>


namespace kelvo {

namespace {

const char* const kOwnBehavior = "kelvoScrollBehavior";

// An area's own behaviour, kept as a child object of the area.
class OwnBehavior final : public QObject {
 public:
  OwnBehavior(QObject* parent, std::unique_ptr<ScrollBehavior> behavior)
      : QObject(parent), behavior(std::move(behavior)) {}
  std::unique_ptr<ScrollBehavior> behavior;
};

class ShowFilter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(watched)) {
        // With the property unset both casts give null, and the installed behaviour is used.
        if (auto* own = dynamic_cast<OwnBehavior*>(qvariant_cast<QObject*>(area->property(kOwnBehavior)))) {
          own->behavior->apply(area);
        } else if (const ScrollBehavior* behavior = ScrollBehavior::installed()) {
          behavior->apply(area);
        }
      }
    }
    // The event is only observed, so the area still receives it.
    return false;
  }
};

void ensureFilter() {
  static ShowFilter* filter = nullptr;
  if (filter == nullptr && QCoreApplication::instance() != nullptr) {
    filter = new ShowFilter;
    QCoreApplication::instance()->installEventFilter(filter);
  }
}

std::unique_ptr<ScrollBehavior>& slot() {
  static auto* behavior = new std::unique_ptr<ScrollBehavior>;
  return *behavior;
}

}  // namespace

void ScrollBehavior::apply(QAbstractScrollArea* area) const {
  if (area == nullptr || !barless(area)) return;
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ScrollBehavior::install(std::unique_ptr<ScrollBehavior> behavior) {
  ensureFilter();
  slot() = std::move(behavior);
}

const ScrollBehavior* ScrollBehavior::installed() { return slot().get(); }

void ScrollBehavior::setFor(QAbstractScrollArea* area, std::unique_ptr<ScrollBehavior> behavior) {
  if (area == nullptr) return;
  ensureFilter();
  // Deferred deletion keeps the old behaviour alive should this call come from its own barless().
  if (auto* old = qvariant_cast<QObject*>(area->property(kOwnBehavior))) old->deleteLater();
  auto* own = new OwnBehavior(area, std::move(behavior));
  area->setProperty(kOwnBehavior, QVariant::fromValue<QObject*>(own));
  // A visible area has its Show event behind it, so the filter would not reach it now.
  if (area->isVisible()) own->behavior->apply(area);
}

}  // namespace kelvo
