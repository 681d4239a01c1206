// The media editor's saving questions and delivery: MP4 or MP3, the file's
// name, and, once exported, where to keep it, with a last word that offers
// to share it.
#pragma once

#include "services/media_edit_model.h"
#include "ui/media_edit_host.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

// The "Save as" sheet: true for the MP3, false for the MP4, nothing when
// closed. A format the project cannot be saved as is offered disabled with
// the reason.
QCoro::Task<std::optional<bool>> askSaveFormat(const QWidget* context, const EditProject& project);

// The name without extension: the text typed, trimmed, or "video" /
// "recording" when left empty; nothing when cancelled.
QCoro::Task<std::optional<QString>> askExportName(const QWidget* context, bool mp3);

// How a delivery ended: copied where the user chose, no place chosen, or a
// copy that failed (the export is then the only copy there is).
enum class Delivery { copied, cancelled, failed };

// Asks where to keep the exported file and copies it there. A cancelled
// location answers at once. After a copy (or a failed one) a dialog says
// how it went and offers Share.
QCoro::Task<Delivery> deliverExport(const QWidget* context, QString exported);

// "Save": the format, the name, the export on the busy card (with Stop),
// then the delivery. Answers true once the file was kept where the user
// chose; only then is the work marked saved and its draft cleared. A
// cancelled location, a failed copy, a failed or stopped export answer
// false and leave the project unsaved with its draft. After a failed copy
// the exported file stays in the temporary folder, so that what Share
// offered can still be read.
QCoro::Task<bool> saveProject(MediaEditHost* host);

}  // namespace kelvo
