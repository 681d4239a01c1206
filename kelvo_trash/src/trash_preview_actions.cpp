#include "trash_preview_actions.h"

#include "trash_confirm.h"

#include "ui/job_failure.h"

#include "messages/notification_bar.h"
#include "navigator.h"

#include <QPointer>

#include <memory>

namespace kelvo {
namespace {

QString quoted(const QString& name) { return QStringLiteral("\"") + name + QStringLiteral("\""); }

// Where the actions ask and tell: the trash screen while it is there, and
// once it is gone (a preview opened again by Forward outlives the screen
// it came from) the navigator it was shown in, whatever screen that shows
// by then. Nothing only when both are gone.
struct Teller {
  QPointer<QWidget> screen;
  QPointer<QWidget> navigator;

  QWidget* now() const { return screen ? screen.data() : navigator.data(); }
};

void sayFailure(const Teller& teller, const QString& failure) {
  if (QWidget* context = teller.now()) NotificationBar::show(context, QStringLiteral("Could not do that: ") + failure);
}

QCoro::Task<void> restoreInto(TrashRow row, std::shared_ptr<TrashPutBack> restored) {
  auto restoring = row.source->restoreRows({row});
  *restored = co_await std::move(restoring);
}

QCoro::Task<void> putBackRow(Teller teller, TrashRow row) {
  auto restored = std::make_shared<TrashPutBack>();
  auto running = failureOf([row, restored]() -> QCoro::Task<void> { return restoreInto(row, restored); });
  const std::optional<QString> failure = co_await std::move(running);
  if (failure) {
    sayFailure(teller, *failure);
    co_return;
  }
  QWidget* context = teller.now();
  if (!context) co_return;
  if (restored->count < 1) {
    NotificationBar::show(context, QStringLiteral("Could not put it back: it was gone."));
    co_return;
  }
  QString text = QStringLiteral("Put back ") + quoted(row.name) + QStringLiteral(".");
  if (const QString where = restored->whereWords(); !where.isEmpty()) text += QLatin1Char(' ') + where;
  NotificationBar::show(context, text);
}

QCoro::Task<bool> deleteRowForever(Teller teller, TrashRow row) {
  QWidget* context = teller.now();
  if (!context) co_return false;
  auto asking = confirmTrashErase(context, quoted(row.name));
  const bool sure = co_await std::move(asking);
  if (!sure) co_return false;
  auto running = failureOf([row]() -> QCoro::Task<void> { return row.source->eraseRows({row}); });
  const std::optional<QString> failure = co_await std::move(running);
  if (failure) {
    sayFailure(teller, *failure);
    co_return false;
  }
  co_return true;
}

}  // namespace

TrashPreviewActions TrashPreviewActions::of(QWidget* context, const TrashRow& row) {
  const Teller teller{context, context ? Navigator::of(context) : nullptr};
  return {[teller, row] { return putBackRow(teller, row); }, [teller, row] { return deleteRowForever(teller, row); }};
}

}  // namespace kelvo
