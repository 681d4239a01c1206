/*
 * Sizes a text field from the laid-out lines of its document's blocks, once per call, so it has to
 * run again when text, font or width changes.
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
    count += std::max(1, block.layout() != nullptr ? block.layout()->lineCount() : 1);
  }
  // With maxLines 4, nine lines give four rows.
  count = std::clamp(count, 1, maxLines);
  const int margins = static_cast<int>(field->document()->documentMargin() * 2) + field->frameWidth() * 2;
  field->setFixedHeight(count * metrics.lineSpacing() + margins);
}

}  // namespace kelvo
