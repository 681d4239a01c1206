// The two actions a preview of one trash row offers, bound to the trash
// screen for their questions and messages, and once that screen is gone to
// the navigator it was in: a preview opened again by Forward acts on the
// bin as it is then and tells whatever screen shows.
#pragma once

#include "trash_row.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kelvo {

struct TrashPreviewActions {
  // Puts the row back and says so ("Put back "name"." or "Could not put it
  // back: it was gone.").
  std::function<QCoro::Task<void>()> putBack;
  // Asks, then deletes the row for good; answers whether it did.
  std::function<QCoro::Task<bool>()> deleteForever;

  static TrashPreviewActions of(QWidget* context, const TrashRow& row);
};

}  // namespace kelvo
