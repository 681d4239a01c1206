#include "trash_preview_actions.h"

#include "trash_confirm.h"

#include "ui/job_failure.h"

#include "messages/notification_bar.h"

#include <QPointer>

#include <memory>

namespace kelvo {
namespace {

QString quoted(const QString& name) { return QStringLiteral("\"") + name + QStringLiteral("\""); }

void sayFailure(const QPointer<QWidget>& context, const QString& failure) {
  if (context) NotificationBar::show(context, QStringLiteral("Could not do that: ") + failure);
}

QCoro::Task<void> restoreInto(TrashRow row, std::shared_ptr<TrashPutBack> restored) {
  auto restoring = row.source->restoreRows({row});
  *restored = co_await std::move(restoring);
}

QCoro::Task<void> putBackRow(QPointer<QWidget> context, TrashRow row) {
  auto restored = std::make_shared<TrashPutBack>();
  auto running = failureOf([row, restored]() -> QCoro::Task<void> { return restoreInto(row, restored); });
  const std::optional<QString> failure = co_await std::move(running);
  if (failure) {
    sayFailure(context, *failure);
    co_return;
  }
  if (!context) co_return;
  if (restored->count < 1) {
    NotificationBar::show(context, QStringLiteral("Could not put it back: it was gone."));
    co_return;
  }
  QString text = QStringLiteral("Put back ") + quoted(row.name) + QStringLiteral(".");
  if (const QString where = restored->whereWords(); !where.isEmpty()) text += QLatin1Char(' ') + where;
  NotificationBar::show(context, text);
}

QCoro::Task<bool> deleteRowForever(QPointer<QWidget> context, TrashRow row) {
  if (!context) co_return false;
  auto asking = confirmTrashErase(context, quoted(row.name));
  const bool sure = co_await std::move(asking);
  if (!sure) co_return false;
  auto running = failureOf([row]() -> QCoro::Task<void> { return row.source->eraseRows({row}); });
  const std::optional<QString> failure = co_await std::move(running);
  if (failure) {
    sayFailure(context, *failure);
    co_return false;
  }
  co_return true;
}

}  // namespace

TrashPreviewActions TrashPreviewActions::of(QWidget* context, const TrashRow& row) {
  QPointer<QWidget> screen(context);
  return {[screen, row] { return putBackRow(screen, row); }, [screen, row] { return deleteRowForever(screen, row); }};
}

}  // namespace kelvo
