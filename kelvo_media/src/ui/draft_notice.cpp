#include "ui/draft_notice.h"

#include "services/media_drafts.h"

#include "kept_aside_drafts.h"

#include "messages/notification_bar.h"
#include "overlay_host.h"

#include <QDir>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace kelvo {
namespace {

// The notices of kept-aside drafts in the banner showing now.
QStringList& shownNotices() {
  static QStringList shown;
  return shown;
}

// Tells every copy not yet told, once the screen has a window to tell it in.
void tellKeptAside(QWidget* screen) {
  if (OverlayHost::of(screen) == nullptr) return;
  const QStringList copies = MediaDrafts::instance().takeKeptAside();
  if (copies.isEmpty()) return;
  QStringList& shown = shownNotices();
  if (shown.isEmpty() || NotificationBar::currentText() != shown.join(QLatin1Char(' '))) shown.clear();
  for (const QString& copy : copies) {
    shown << QStringLiteral("The unfinished edit could not be read; it was kept aside as %1.")
                 .arg(QDir::toNativeSeparators(copy));
  }
  NotificationBar::show(screen, shown.join(QLatin1Char(' ')), {.sticky = true});
}

}  // namespace

void tellWhenDraftNotKept(QWidget* screen, const QString& kind) {
  auto told = std::make_shared<bool>(false);
  QObject::connect(&MediaDrafts::instance(), &MediaDrafts::notKept, screen,
                   [screen, kind, told](const QString& failed, const QString& why) {
                     if (failed != kind || *told) return;
                     *told = true;
                     NotificationBar::show(screen, QStringLiteral("The edit cannot be kept for later: %1.").arg(why));
                   });
  tellWhenDraftsKeptAside(screen);
}

void tellWhenDraftsKeptAside(QWidget* screen) {
  // Whoever kept a draft aside: this store, the start's clean-up.
  QObject::connect(&KeptAsideDrafts::instance(), &KeptAsideDrafts::added, screen, [screen] { tellKeptAside(screen); });
  // Those kept aside while no screen could tell them, once this one shows.
  QTimer::singleShot(0, screen, [screen] { tellKeptAside(screen); });
}

}  // namespace kelvo
