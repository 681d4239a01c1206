// The media editor's questions: how to reconcile a video and a sound of
// different lengths, where new photos go, which link to download, and
// whether to save before leaving.
#pragma once

#include "services/media_edit_model.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

// "The lengths differ": a fix, or nothing for "Leave them" or dismissed.
QCoro::Task<std::optional<LengthFix>> askLengthFix(const QWidget* context, const EditProject& project,
                                                   LengthMismatch mismatch);

// Where new photo overlays go: 0 for a new layer (answered at once while
// there are no layers), a layer number to follow its photos, or nothing.
QCoro::Task<std::optional<int>> askPhotoLayer(const QWidget* context, const EditProject& project);

// "Paste a link": the link typed, trimmed; nothing when cancelled or empty.
QCoro::Task<std::optional<QString>> askLink(const QWidget* context);

enum class LeaveChoice { save, discard };

// "Save your work?": save, discard, or nothing to stay.
QCoro::Task<std::optional<LeaveChoice>> askLeave(const QWidget* context);

}  // namespace kelvo
