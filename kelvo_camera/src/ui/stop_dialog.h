// The stop-recording dialog: save the video, throw it away or go on.
#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kelvo {

enum class StopChoice { save, discard, keepRecording };

// Shows the dialog modally; the button pressed, or keepRecording when it
// was dismissed or closed from outside. Discard is shown disabled unless
// `canDiscard`. `opened`, when given, is handed the dialog's content as it
// opens: closing its route (closeRouteOf) answers keepRecording.
QCoro::Task<StopChoice> askStopRecording(const QWidget* context, bool canDiscard = true,
                                         std::function<void(QWidget*)> opened = {});

}  // namespace kelvo
