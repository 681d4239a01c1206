/*
 * Stacks overlay widgets above a window's content. The host is found through a property on the
 * window and keeps its slots sorted by layer, then by insertion; restack() turns that order into
 * the widgets' stacking. Entry and host point at each other, so whichever is destroyed first
 * clears the link.
 */
#include "overlay_host.h"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>

namespace kelvo {

namespace {
const char* const kHostProperty = "kelvoOverlayHost";
}

OverlayEntry::OverlayEntry(QWidget* parent) : QWidget(parent) {}

OverlayEntry::~OverlayEntry() {
  if (host_ != nullptr) host_->take(this);
}

void OverlayEntry::remove() {
  if (host_ == nullptr) return;
  // Taking the entry out clears host_, so a second remove() does nothing and listeners of
  // removed() see it unmounted.
  host_->take(this);
  hide();
  emit removed();
  deleteLater();
}

QRect OverlayEntry::placement(const QRect& area) const { return area; }

OverlayHost* OverlayHost::install(QWidget* window) {
  if (window == nullptr) return nullptr;
  if (auto* existing = qvariant_cast<OverlayHost*>(window->property(kHostProperty))) return existing;
  auto* host = new OverlayHost(window);
  window->setProperty(kHostProperty, QVariant::fromValue(host));
  return host;
}

OverlayHost* OverlayHost::of(const QWidget* context) {
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    if (auto* host = qvariant_cast<OverlayHost*>(w->property(kHostProperty))) return host;
  }
  return nullptr;
}

OverlayHost::OverlayHost(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

OverlayHost::~OverlayHost() {
  for (const Slot& s : slots_) {
    // Entries are children of the window and can outlive the host; without this their destructors
    // would call it.
    if (s.entry) s.entry->host_ = nullptr;
  }
}

void OverlayHost::insert(OverlayEntry* entry, Layer layer) {
  if (entry == nullptr) return;
  // An entry already in a host leaves its old slot first, so inserting it again moves it to the
  // top of its layer.
  if (entry->host_ != nullptr) entry->host_->take(entry);
  entry->host_ = this;
  entry->setParent(window_);
  // After the last entry of its layer or below.
  auto at = std::find_if(slots_.begin(), slots_.end(), [layer](const Slot& s) { return s.layer > layer; });
  // With slots Routes, Routes, Tooltips, a new Routes entry goes in at index 2, before the
  // tooltip.
  slots_.insert(at, Slot{entry, layer});
  entry->setGeometry(entry->placement(window_->rect()));
  entry->show();
  restack();
}

std::vector<OverlayEntry*> OverlayHost::entries(Layer layer) const {
  std::vector<OverlayEntry*> out;
  for (const Slot& s : slots_) {
    if (s.layer == layer && s.entry) out.push_back(s.entry);
  }
  return out;
}

void OverlayHost::relayout() {
  for (const Slot& s : slots_) {
    if (s.entry) s.entry->setGeometry(s.entry->placement(window_->rect()));
  }
}

void OverlayHost::take(OverlayEntry* entry) {
  // Slots whose entry no longer exists are swept out as well.
  slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [entry](const Slot& s) { return s.entry == entry || !s.entry; }),
               slots_.end());
  entry->host_ = nullptr;
}

void OverlayHost::restack() {
  // Raising from bottom to top leaves the last slot uppermost.
  for (const Slot& s : slots_) {
    if (s.entry) s.entry->raise();
  }
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Resize:
        relayout();
        break;
      case QEvent::ChildAdded:
      case QEvent::ChildPolished:
        // Content added later stays below the layers.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
          // Entries are skipped because insert() restacks after placing them.
          if (qobject_cast<OverlayEntry*>(child) == nullptr) restack();
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kelvo
