// The question every deletion on the trash screen and in its preview asks
// first: "Delete " what " forever?", "This cannot be undone.", with
// "Cancel" and a destructive "Delete forever".
#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace kelvo {

// Yes only when the user confirms; cancelling or dismissing answers no.
QCoro::Task<bool> confirmTrashErase(QWidget* context, QString what);

}  // namespace kelvo
