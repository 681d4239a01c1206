// The question the media viewer asks before it shares a video: whether to
// share a captioned copy. Captions could be offered only with a caption
// burner installed and spoken words at hand for the video; this system
// supplies neither, so the answer is always "use the file unchanged".
#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

// Burns captions into a video and answers the captioned copy's path.
using CaptionBurner = std::function<QCoro::Task<QString>(QString path)>;

// The hook a caption burner would be installed in; empty in this system.
CaptionBurner& captionBurner();

// Nothing means stop, the empty text means use `path` unchanged, any other
// text is the path of a captioned copy to use instead. Answers the empty
// text at once and shows nothing.
QCoro::Task<std::optional<QString>> askBurnCaptions(QWidget* screen, QString path, QString purpose);

}  // namespace kelvo
