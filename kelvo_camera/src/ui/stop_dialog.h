// The stop-recording dialog: save the video, throw it away or go on.
#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace kelvo {

enum class StopChoice { save, discard, keepRecording };

// Shows the dialog modally; the button pressed, or keepRecording when it
// was dismissed. Discard is shown disabled unless `canDiscard`.
QCoro::Task<StopChoice> askStopRecording(const QWidget* context, bool canDiscard = true);

}  // namespace kelvo
