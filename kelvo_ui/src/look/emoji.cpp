#include "look/emoji.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace kelvo {

namespace {

constexpr char16_t kSelector = 0xFE0F;

bool leavesAlone(char32_t next) {
  return next == 0xFE0F || next == 0xFE0E || (next >= 0x1F3FB && next <= 0x1F3FF) || next == 0x20E3;
}

// Walks `text` by code points (an unpaired surrogate is a code point of its
// own value) and calls `at(end)` with the index right after every listed
// symbol that needs a selector; stops early when `at` answers false.
template <class At>
void forEachNeed(const QString& text, At at) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto codePointAt = [&](qsizetype k, qsizetype& length) -> char32_t {
    const char16_t c = text[k].unicode();
    if (QChar::isHighSurrogate(c) && k + 1 < n && QChar::isLowSurrogate(text[k + 1].unicode())) {
      length = 2;
      return QChar::surrogateToUcs4(c, text[k + 1].unicode());
    }
    length = 1;
    return c;
  };
  while (i < n) {
    qsizetype length = 1;
    const char32_t cp = codePointAt(i, length);
    i += length;
    if (!KelvoEmoji::listed(cp)) continue;
    if (i < n) {
      qsizetype nextLength = 1;
      if (leavesAlone(codePointAt(i, nextLength))) continue;
    }
    if (!at(i)) return;
  }
}

// The indexes after which a selector goes, in order.
std::vector<int> needPoints(const QString& text) {
  std::vector<int> points;
  forEachNeed(text, [&](qsizetype end) {
    points.push_back(static_cast<int>(end));
    return true;
  });
  return points;
}

// A position of the text before the fix, in the fixed text: moved past
// every selector inserted at or before it.
int mapped(const std::vector<int>& points, int position) {
  const auto upTo = std::upper_bound(points.begin(), points.end(), position);
  return position + static_cast<int>(upTo - points.begin());
}

QString inserted(const QString& text, const std::vector<int>& points) {
  QString out;
  out.reserve(text.size() + static_cast<qsizetype>(points.size()));
  int from = 0;
  for (int p : points) {
    out.append(QStringView(text).mid(from, p - from));
    out.append(QChar(kSelector));
    from = p;
  }
  out.append(QStringView(text).mid(from));
  return out;
}

// Fixes a line edit's text after each of the user's edits. The fix is one
// insert that joins the edit's undo step, so the field's undo history
// stays; should an undo ever take back only the selectors, that undone text
// is left as it is.
class LineEditFixer final : public QObject {
 public:
  explicit LineEditFixer(QLineEdit* field) : QObject(field), field_(field) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, &LineEditFixer::edited);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::InputMethod) {
      composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    }
    return false;
  }

 private:
  void edited(const QString& text) {
    if (busy_ || composing_) return;
    if (!undone_.isNull() && text == undone_) {
      undone_ = QString();
      return;
    }
    const std::vector<int> points = needPoints(text);
    if (points.empty()) return;
    const bool selected = field_->hasSelectedText();
    const int extent = field_->cursorPosition();
    const int base = selected ? (field_->selectionStart() == extent ? field_->selectionEnd() : field_->selectionStart())
                              : extent;
    const QString fixed = inserted(text, points);
    const int first = points.front();
    const int last = points.back();
    const int count = static_cast<int>(points.size());
    busy_ = true;
    if (first == last) {
      field_->setCursorPosition(first);
    } else {
      field_->setSelection(first, last - first);
    }
    field_->insert(fixed.mid(first, last + count - first));
    busy_ = false;
    undone_ = text;
    if (selected) {
      const int b = mapped(points, base);
      field_->setSelection(b, mapped(points, extent) - b);
    } else {
      field_->setCursorPosition(mapped(points, extent));
    }
  }

  QPointer<QLineEdit> field_;
  QString undone_;
  bool busy_ = false;
  bool composing_ = false;
};

// Fixes a text edit's document after each change. A selector typed right
// after its symbol joins the typing's undo step; undoing a fix of its own
// leaves the undone text as it is.
template <class Edit>
class TextEditFixer final : public QObject {
 public:
  explicit TextEditFixer(Edit* field) : QObject(field), field_(field) {
    connect(field, &Edit::textChanged, this, [this] { changed(); });
  }

 private:
  void changed() {
    if (busy_ || field_ == nullptr) return;
    const QTextCursor caret = field_->textCursor();
    if (QTextLayout* layout = caret.block().layout(); layout != nullptr && !layout->preeditAreaText().isEmpty()) return;
    QTextDocument* document = field_->document();
    const QString text = document->toPlainText();
    if (!undone_.isNull() && text == undone_) {
      undone_ = QString();
      return;
    }
    const std::vector<int> points = needPoints(text);
    if (points.empty()) return;
    busy_ = true;
    QTextCursor cursor(document);
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
      cursor.setPosition(*it);
      cursor.insertText(QString(QChar(kSelector)));
    }
    busy_ = false;
    undone_ = text;
  }

  QPointer<Edit> field_;
  QString undone_;
  bool busy_ = false;
};

}  // namespace

bool KelvoEmoji::listed(char32_t c) {
  return (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B05 && c <= 0x2B07) || c == 0x2B1B || c == 0x2B1C ||
         c == 0x2B50 || c == 0x2B55 || c == 0x2934 || c == 0x2935 || c == 0x231A || c == 0x231B || c == 0x2328 ||
         c == 0x23CF || (c >= 0x23E9 && c <= 0x23FA) || c == 0x25B6 || c == 0x25C0 || c == 0x3030 || c == 0x303D ||
         c == 0x3297 || c == 0x3299;
}

bool KelvoEmoji::needs(const QString& text) {
  bool found = false;
  forEachNeed(text, [&](qsizetype) {
    found = true;
    return false;
  });
  return found;
}

QString KelvoEmoji::colour(const QString& text) {
  if (!needs(text)) return text;
  return inserted(text, needPoints(text));
}

const EmojiFormatter& KelvoEmoji::formatter() {
  static const EmojiFormatter* const shared = new EmojiFormatter;
  return *shared;
}

EditValue EmojiFormatter::format(const EditValue&, const EditValue& after) const {
  const std::vector<int> points = needPoints(after.text);
  if (points.empty()) return after;
  const int length = static_cast<int>(after.text.size());
  auto map = [&](int p) { return mapped(points, std::clamp(p, 0, length)); };
  EditValue out = after;
  out.text = inserted(after.text, points);
  if (after.selectionBase >= 0 && after.selectionExtent >= 0) {
    out.selectionBase = map(after.selectionBase);
    out.selectionExtent = map(after.selectionExtent);
  }
  if (after.composingStart >= 0 && after.composingEnd >= 0) {
    out.composingStart = map(after.composingStart);
    out.composingEnd = map(after.composingEnd);
  }
  return out;
}

void KelvoEmoji::attach(QLineEdit* field) {
  if (field != nullptr) new LineEditFixer(field);
}
void KelvoEmoji::attach(QTextEdit* field) {
  if (field != nullptr) new TextEditFixer<QTextEdit>(field);
}
void KelvoEmoji::attach(QPlainTextEdit* field) {
  if (field != nullptr) new TextEditFixer<QPlainTextEdit>(field);
}

}  // namespace kelvo
