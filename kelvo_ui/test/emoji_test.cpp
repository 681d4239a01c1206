// The emoji presentation fixer: the listed ranges and their followers, the
// edit filter's position mapping, and typing in real line and text edits
// (caret, selection, undo, an input method's pre-edit text).
#include "look/emoji.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

QString u(std::u32string_view codePoints) {
  return QString::fromUcs4(codePoints.data(), static_cast<qsizetype>(codePoints.size()));
}
QString us(const char32_t* text) { return QString::fromStdU32String(text); }
QString u(std::initializer_list<char32_t> codePoints) { return u(std::u32string_view(codePoints.begin(), codePoints.size())); }

// Types `text` as one key press, as a keyboard's character would come.
void type(QWidget* field, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(field, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(field, &release);
}

TEST(KelvoEmoji, EveryListedRangeGetsTheSelectorAndItsNeighboursDoNot) {
  struct Range {
    char32_t first, last;
  };
  const Range listed[] = {{0x2600, 0x27BF}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
                          {0x2934, 0x2935}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23FA},
                          {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297},
                          {0x3299, 0x3299}};
  for (const Range& r : listed) {
    for (char32_t c : {r.first, r.last}) {
      EXPECT_TRUE(KelvoEmoji::listed(c)) << std::hex << static_cast<unsigned>(c);
      EXPECT_EQ(KelvoEmoji::colour(u({c})), u({c, 0xFE0F})) << std::hex << static_cast<unsigned>(c);
    }
    for (char32_t c : {r.first - 1, r.last + 1}) {
      bool inAnother = false;
      for (const Range& other : listed) inAnother = inAnother || (c >= other.first && c <= other.last);
      if (!inAnother) {
        EXPECT_FALSE(KelvoEmoji::listed(c)) << std::hex << static_cast<unsigned>(c);
      }
    }
  }
}

TEST(KelvoEmoji, FollowersLeaveASymbolAlone) {
  struct Case {
    std::u32string in;
    std::u32string out;
  };
  const Case cases[] = {
      {U"\u2764\uFE0F", U"\u2764\uFE0F"},                   // already emoji presentation
      {U"\u2764\uFE0E", U"\u2764\uFE0E"},                   // text presentation asked for
      {U"\u261D\U0001F3FD", U"\u261D\U0001F3FD"},           // skin tone
      {U"1\u20E3", U"1\u20E3"},                             // digits are not listed
      {U"\u2600\u20E3", U"\u2600\u20E3"},                   // keycap after a listed symbol
      {U"\u2600\u2601", U"\u2600\uFE0F\u2601\uFE0F"},       // two in a row
      {U"a\u2600b", U"a\u2600\uFE0Fb"},
      {U"\U0001F600 \U0001F680 \U0001F9D1", U"\U0001F600 \U0001F680 \U0001F9D1"},  // outside the ranges
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KelvoEmoji::colour(QString::fromStdU32String(c.in)), QString::fromStdU32String(c.out));
  }
}

TEST(KelvoEmoji, TextWithoutListedSymbolsIsTheSameTextAndAnUnpairedSurrogateIsCopied) {
  const QString plain = QStringLiteral("hello \U0001F600");
  const QString coloured = KelvoEmoji::colour(plain);
  EXPECT_EQ(coloured.constData(), plain.constData());  // shared, not copied
  QString lone;
  lone.append(QChar(0xD83D));  // a high surrogate with no low one
  lone.append(QChar(0x2600));
  QString expected = lone;
  expected.append(QChar(0xFE0F));
  EXPECT_EQ(KelvoEmoji::colour(lone), expected);
  QString trailingLow;
  trailingLow.append(QChar(0x2600));
  trailingLow.append(QChar(0xDC00));  // an unpaired low surrogate follows
  EXPECT_EQ(KelvoEmoji::colour(trailingLow).size(), 3);
}

TEST(EmojiFormatter, MovesTheCaretSelectionAndComposingRangeIntoTheFixedText) {
  const EmojiFormatter& f = KelvoEmoji::formatter();
  const EditValue sun{us(U"\u2600"), 1, 1, -1, -1};
  const EditValue fixed = f.format({}, sun);
  EXPECT_EQ(fixed.text, us(U"\u2600\uFE0F"));
  EXPECT_EQ(fixed.selectionBase, 2);
  EXPECT_EQ(fixed.selectionExtent, 2);
  EXPECT_EQ(fixed.composingStart, -1);

  const EditValue two{us(U"a\u2600b\u2601c"), 0, 5, 2, 4};
  const EditValue both = f.format({}, two);
  EXPECT_EQ(both.text, us(U"a\u2600\uFE0Fb\u2601\uFE0Fc"));
  EXPECT_EQ(both.selectionBase, 0);
  EXPECT_EQ(both.selectionExtent, 7);
  EXPECT_EQ(both.composingStart, 3);
  EXPECT_EQ(both.composingEnd, 6);

  const EditValue plain{QStringLiteral("abc"), 3, 3, -1, -1};
  EXPECT_EQ(f.format({}, plain), plain);
}

TEST(EmojiFixer, TypingInALineEditKeepsTheCaretAndTheUndoHistory) {
  QLineEdit field;
  KelvoEmoji::attach(&field);
  field.show();
  QTest::keyClicks(&field, QStringLiteral("hi "));
  type(&field, us(U"\u2600"));
  EXPECT_EQ(field.text(), QStringLiteral("hi ") + us(U"\u2600\uFE0F"));
  EXPECT_EQ(field.cursorPosition(), 5);
  QTest::keyClicks(&field, QStringLiteral("!"));
  EXPECT_EQ(field.text(), QStringLiteral("hi ") + us(U"\u2600\uFE0F!"));
  // The selector joins the typing's undo step: undo takes back both, redo
  // brings back both, and nothing is added on its own in between.
  field.undo();
  EXPECT_EQ(field.text(), QString());
  field.redo();
  EXPECT_EQ(field.text(), QStringLiteral("hi ") + us(U"\u2600\uFE0F!"));
  EXPECT_FALSE(field.isRedoAvailable());
}

TEST(EmojiFixer, ASelectionInALineEditStaysOverTheSameText) {
  QLineEdit field;
  KelvoEmoji::attach(&field);
  field.show();
  QTest::keyClicks(&field, QStringLiteral("ab"));
  field.setCursorPosition(1);
  type(&field, us(U"\u2605"));  // a star typed between a and b
  EXPECT_EQ(field.text(), us(U"a\u2605\uFE0Fb"));
  EXPECT_EQ(field.cursorPosition(), 3);
}

TEST(EmojiFixer, ALineEditLeavesPreEditTextAloneUntilItIsCommitted) {
  QLineEdit field;
  KelvoEmoji::attach(&field);
  field.show();
  QApplication::setActiveWindow(&field);
  field.setFocus();
  QInputMethodEvent composing(us(U"\u2600"), {});
  QApplication::sendEvent(&field, &composing);
  EXPECT_EQ(field.text(), QString());  // pre-edit text is not the field's text yet
  QInputMethodEvent commit;
  commit.setCommitString(us(U"\u2600"));
  QApplication::sendEvent(&field, &commit);
  EXPECT_EQ(field.text(), us(U"\u2600\uFE0F"));
}

TEST(EmojiFixer, TextEditsFixTheirDocumentAndUndoTheSymbolWithItsSelector) {
  QTextEdit rich;
  QPlainTextEdit plain;
  KelvoEmoji::attach(&rich);
  KelvoEmoji::attach(&plain);
  rich.show();
  plain.show();
  type(&rich, QStringLiteral("x") + us(U"\u2764"));
  type(&plain, us(U"\u2764") + QStringLiteral("y"));
  EXPECT_EQ(rich.toPlainText(), us(U"x\u2764\uFE0F"));
  EXPECT_EQ(rich.textCursor().position(), 3);
  EXPECT_EQ(plain.toPlainText(), us(U"\u2764\uFE0Fy"));
  EXPECT_EQ(plain.textCursor().position(), 3);
  rich.undo();
  EXPECT_FALSE(rich.toPlainText().contains(QChar(0x2764)));
  EXPECT_FALSE(rich.toPlainText().contains(QChar(0xFE0F)));
}

}  // namespace
}  // namespace kelvo
