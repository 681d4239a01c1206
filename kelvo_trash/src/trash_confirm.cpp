/*
 * Builds the question for an irreversible erase from the caller's words and passes on the dialog's
 * answer, which callers await before erasing anything.
 */
#include "trash_confirm.h"

#include "dialogs/dialogs.h"

namespace kelvo {

QCoro::Task<bool> confirmTrashErase(QWidget* context, QString what) {
  auto asking = kelvoConfirm(context, QStringLiteral("Delete ") + what + QStringLiteral(" forever?"),
                             QStringLiteral("This cannot be undone."),
                             {.confirmLabel = QStringLiteral("Delete forever"), .destructive = true});
  co_return co_await std::move(asking);
}

}  // namespace kelvo
