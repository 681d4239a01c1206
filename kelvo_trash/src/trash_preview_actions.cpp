#include "trash_preview_actions.h"

#include "trash_confirm.h"

#include "notification_bar.h"

#include <QPointer>

namespace kelvo {
namespace {

QString quoted(const QString& name) { return QStringLiteral("\"") + name + QStringLiteral("\""); }

QCoro::Task<void> putBackRow(QPointer<QWidget> context, TrashRow row) {
  auto restoring = row.source->restoreRows({row});
  const int n = co_await std::move(restoring);
  if (!context) co_return;
  NotificationBar::show(context, n >= 1 ? QStringLiteral("Put back ") + quoted(row.name) + QStringLiteral(".")
                                        : QStringLiteral("Could not put it back: it was gone."));
}

QCoro::Task<bool> deleteRowForever(QPointer<QWidget> context, TrashRow row) {
  if (!context) co_return false;
  auto asking = confirmTrashErase(context, quoted(row.name));
  const bool sure = co_await std::move(asking);
  if (!sure) co_return false;
  auto erasing = row.source->eraseRows({row});
  co_await std::move(erasing);
  co_return true;
}

}  // namespace

TrashPreviewActions TrashPreviewActions::of(QWidget* context, const TrashRow& row) {
  QPointer<QWidget> screen(context);
  return {[screen, row] { return putBackRow(screen, row); }, [screen, row] { return deleteRowForever(screen, row); }};
}

}  // namespace kelvo
