#include "ui/draft_notice.h"

#include "services/media_drafts.h"

#include "messages/notification_bar.h"

#include <QDir>

#include <memory>

namespace kelvo {

void tellWhenDraftNotKept(QWidget* screen, const QString& kind) {
  auto told = std::make_shared<bool>(false);
  QObject::connect(&MediaDrafts::instance(), &MediaDrafts::notKept, screen,
                   [screen, kind, told](const QString& failed, const QString& why) {
                     if (failed != kind || *told) return;
                     *told = true;
                     NotificationBar::show(screen, QStringLiteral("The edit cannot be kept for later: %1.").arg(why));
                   });
  // Each copy is told once: the file it was is gone from under the key.
  QObject::connect(&MediaDrafts::instance(), &MediaDrafts::keptAside, screen,
                   [screen, kind](const QString& damaged, const QString& copy) {
                     if (damaged != kind) return;
                     NotificationBar::show(
                         screen, QStringLiteral("The unfinished edit could not be read; it was kept aside as %1.")
                                     .arg(QDir::toNativeSeparators(copy)),
                         {.sticky = true});
                   });
}

}  // namespace kelvo
