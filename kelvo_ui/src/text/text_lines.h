// Text in lines: a multi-line field that grows with its text (as high as
// its lines, from one up to a limit, and scrolling beyond it), and a text
// broken into a few lines for drawing.
#pragma once

#include <QFont>
#include <QStringList>

class QPlainTextEdit;

namespace kelvo {

// Sets the field's height to its laid-out lines, clamped to 1..maxLines.
void fitToLines(QPlainTextEdit* field, int maxLines);

// `text` broken at words (or anywhere in a long word) into lines at most
// `width` wide, `maxLines` at most; the last one shown takes the rest of
// the text, cut with an ellipsis.
QStringList linesWithin(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace kelvo
