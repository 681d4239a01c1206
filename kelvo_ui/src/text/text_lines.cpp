/*
 * Counts or builds lines from Qt's own text layout: one function sizes a field from its document's
 * blocks, the other lays out a bare string. Neither watches for changes, so fitToLines has to run
 * again after the text, font or width changes.
 */
#include "text_lines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace kelvo {

void fitToLines(QPlainTextEdit* field, int maxLines) {
  const QFontMetrics metrics(field->font());
  int count = 0;
  for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next()) {
    // A block not laid out yet may report no lines but still takes a row, so it counts as one.
    count += std::max(1, block.layout() != nullptr ? block.layout()->lineCount() : 1);
  }
  count = std::clamp(count, 1, maxLines);
  const int margins = static_cast<int>(field->document()->documentMargin() * 2) + field->frameWidth() * 2;
  field->setFixedHeight(count * metrics.lineSpacing() + margins);
}

QStringList linesWithin(const QString& text, const QFont& font, int width, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // Without a positive maxLines this never matches, and no line is cut.
    if (lines.size() + 1 == maxLines) {
      const QString rest = text.mid(line.textStart()).trimmed();
      lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

}  // namespace kelvo
