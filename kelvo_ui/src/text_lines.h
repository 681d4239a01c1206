// A multi-line field that grows with its text: as high as its lines, from
// one up to a limit, and scrolling beyond it.
#pragma once

class QPlainTextEdit;

namespace kelvo {

// Sets the field's height to its laid-out lines, clamped to 1..maxLines.
void fitToLines(QPlainTextEdit* field, int maxLines);

}  // namespace kelvo
