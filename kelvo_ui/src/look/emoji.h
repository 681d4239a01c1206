// Symbols that fonts may draw as small monochrome glyphs get the emoji
// presentation selector U+FE0F after them, so they show as colour emoji.
// KelvoEmoji::formatter() is the one input filter the text fields share;
// attach() runs it while the user types in a line or text edit, keeping the
// caret, the selection and undo, and leaving an input method's pre-edit
// text alone until it is committed.
//
//   KelvoEmoji::attach(nameField);
#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace kelvo {

// A field's editing value: its text, its selection (base and extent, -1
// when there is none) and its input method's composing range (-1 when none).
struct EditValue {
  QString text;
  int selectionBase = -1;
  int selectionExtent = -1;
  int composingStart = -1;
  int composingEnd = -1;
  bool operator==(const EditValue&) const = default;
};

class EmojiFormatter {
 public:
  // The value to keep after an edit from `before` to `after` (only `after`
  // is used).
  EditValue format(const EditValue& before, const EditValue& after) const;
};

class KelvoEmoji {
 public:
  // `text` with U+FE0F after every listed symbol that needs it; the very
  // same text (shared, no copy) when nothing does.
  static QString colour(const QString& text);
  // Whether a code point is one of the listed symbols.
  static bool listed(char32_t codePoint);
  static const EmojiFormatter& formatter();

  // Runs the formatter on the user's edits of these fields.
  static void attach(QLineEdit* field);
  static void attach(QTextEdit* field);
  static void attach(QPlainTextEdit* field);

 private:
  static bool needs(const QString& text);
};

}  // namespace kelvo
