#include "ui/draft_notice.h"

#include "services/media_drafts.h"

#include "messages/notification_bar.h"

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
}

}  // namespace kelvo
