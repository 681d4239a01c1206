// The dialog frame and the dialogs on a real window: the action area's
// arrangement, confirm answers (keyboard, buttons, a tap outside), the text
// dialog's kinds and reasons, the number dialog's messages, and the busy
// dialog.
#include "cards/step_slider_prompt.h"
#include "dialogs/dialogs.h"
#include "dialogs/working_dialog.h"

#include "icon_button.h"
#include "kit_window.h"
#include "look/fitted_scroll_area.h"
#include "picture_colours.h"
#include "test_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelvo {
namespace {

using testing::KitWindow;

// The overlay entry a pop-up route lies in (its barrier).
QWidget* barrierOf(QWidget* content) { return content->parentWidget(); }

// The same form appears in number fields and in the range reasons below, such as "Use 0.2 to
// 14400.", so a change here changes those texts too.
TEST(NumberText, WholeValuesAsIntegersOthersInTheirShortestForm) {
  EXPECT_EQ(numberText(5.0), QStringLiteral("5"));
  EXPECT_EQ(numberText(0.2), QStringLiteral("0.2"));
  EXPECT_EQ(numberText(14400), QStringLiteral("14400"));
  EXPECT_EQ(numberText(-3), QStringLiteral("-3"));
  EXPECT_EQ(numberText(2.5), QStringLiteral("2.5"));
}

TEST(PublicPinInput, TAndTheDigitsOrNothing) {
  EXPECT_EQ(PublicPinInput::pin(QStringLiteral("123")), QStringLiteral("T123"));
  // Letters, spaces and the dash are dropped and the remaining digits joined before the T goes in
  // front: " 1a2-3 " becomes 123, then T123.
  EXPECT_EQ(PublicPinInput::pin(QStringLiteral(" 1a2-3 ")), QStringLiteral("T123"));
  // With no digit left the answer is empty, not a bare T.
  EXPECT_EQ(PublicPinInput::pin(QStringLiteral("abc")), QString());
  // QChar::isDigit is true for these two characters, so a filter built on it would let them
  // through; the digits have to be compared with 0 to 9.
  EXPECT_EQ(PublicPinInput::pin(QStringLiteral("\u0661\u0662")), QString());  // non-ASCII digits do not count
}

// A table test: each row gives a kind, the decimal flag and the traits expected for the pair.
// Number has two rows because the flag changes its allowed characters; the other kinds are tried
// with the flag off.
TEST(KelvoTextKind, EachKindDecidesItsFieldAndAnswer) {
  using C = TextKindTraits::Capitalisation;
  struct Case {
    KelvoTextKind kind;
    bool decimal;
    C capitalisation;
    // A pattern for a single character, or an empty string for a kind that puts no limit on what
    // is typed.
    QString allowed;
    bool emoji;
    // False for Password alone, whose outer spaces are part of the answer.
    bool trimmed;
    bool autocorrect;
  };
  const Case cases[] = {
      {KelvoTextKind::Plain, false, C::Sentences, {}, false, true, true},
      {KelvoTextKind::Name, false, C::Words, {}, true, true, true},
      {KelvoTextKind::Message, false, C::Sentences, {}, true, true, true},
      {KelvoTextKind::Number, false, C::None, QStringLiteral("[0-9-]"), false, true, true},
      {KelvoTextKind::Number, true, C::None, QStringLiteral("[0-9.,-]"), false, true, true},
      {KelvoTextKind::Password, false, C::None, {}, false, false, false},
      {KelvoTextKind::Phone, false, C::None, {}, false, true, true},
      {KelvoTextKind::Pin, false, C::None, QStringLiteral("[0-9]"), false, true, true},
      {KelvoTextKind::PublicPin, false, C::None, QStringLiteral("[0-9]"), false, true, true},
      {KelvoTextKind::Url, false, C::None, {}, false, true, false},
  };
  for (const Case& c : cases) {
    const TextKindTraits t = textKindTraits(c.kind, c.decimal);
    // The kind is traced as its number, so both Number rows carry the same trace; the allowed
    // pattern in the failure tells them apart.
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(t.capitalisation, c.capitalisation);
    EXPECT_EQ(t.allowed, c.allowed);
    EXPECT_EQ(t.emojiFixer, c.emoji);
    EXPECT_EQ(t.trimmed, c.trimmed);
    EXPECT_EQ(t.autocorrect, c.autocorrect);
  }
}

// Sets both themes before a test builds its widgets. The controller is one object shared by the
// whole process, so what an earlier test left in it is replaced here.
class TextDialog : public ::testing::Test {
 protected:
  void SetUp() override { ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark()); }
};

// Puts a text in the field and reads the reason the dialog gives for it. Both limits are
// inclusive: 0.2 and 14400 pass, while 0.1 and 14400.5 get the range. The wording follows the
// limits that are set: both give "Use … to …", one alone gives "At least" or "At most", and
// neither leaves just the check that the text is a number.
TEST_F(TextDialog, NumberReasons) {
  struct Case {
    std::optional<double> min, max;
    bool decimal;
    QString typed;
    QString reason;
  };
  // An empty optional means no limit on that side, which is not the same as a limit of 0.
  const std::optional<double> none;
  // Blank text gets its own reason, "Type a number.", apart from text that does not parse. "1,5"
  // does not parse even with decimals on, and "1.5" without decimals asks for a whole number.
  const Case cases[] = {
      {0.2, 14400, true, QStringLiteral("0.1"), QStringLiteral("Use 0.2 to 14400.")},
      {0.2, 14400, true, QStringLiteral("14400"), {}},
      {0.2, 14400, true, QStringLiteral("0.2"), {}},
      {0.2, 14400, true, QStringLiteral("14400.5"), QStringLiteral("Use 0.2 to 14400.")},
      {0.2, 14400, true, QStringLiteral("5"), {}},
      {0.2, 14400, true, QStringLiteral("1,5"), QStringLiteral("A number.")},
      {0.2, 14400, true, QStringLiteral("  "), QStringLiteral("Type a number.")},
      {0.2, 14400, true, QStringLiteral("-"), QStringLiteral("A number.")},
      {0.2, 14400, true, QStringLiteral("1.2.3"), QStringLiteral("A number.")},
      {none, none, false, QStringLiteral("1.5"), QStringLiteral("A whole number.")},
      {none, none, false, QStringLiteral("-7"), {}},
      {none, 10, false, QStringLiteral("11"), QStringLiteral("At most 10.")},
      {1, none, false, QStringLiteral("0"), QStringLiteral("At least 1.")},
      {1, none, false, QStringLiteral("1"), {}},
  };
  for (const Case& c : cases) {
    KelvoTextDialog::Settings settings;
    settings.kind = KelvoTextKind::Number;
    settings.min = c.min;
    settings.max = c.max;
    settings.decimal = c.decimal;
    // A new dialog for each row, so nothing from the row before can affect the reason.
    KelvoTextDialog dialog(settings);
    dialog.lineField()->setValidator(nullptr);  // the reasons, apart from the input filter
    dialog.lineField()->setText(c.typed);
    EXPECT_EQ(dialog.error(), c.reason) << c.typed.toStdString();
    // OK is enabled exactly when there is no reason, so the two must change together.
    EXPECT_EQ(dialog.okButton()->isEnabled(), c.reason.isEmpty()) << c.typed.toStdString();
  }
}

// Two checks work one after the other: the filter judges single characters as they are typed, the
// reason judges the whole text. A text can pass the first and fail the second, as "1,5" does.
TEST_F(TextDialog, InputFiltersKeepOutWhatAKindCannotTake) {
  KelvoTextDialog decimal({.kind = KelvoTextKind::Number, .decimal = true});
  // The a and the x are refused and the rest goes in, which leaves "1,5".
  QTest::keyClicks(decimal.lineField(), QStringLiteral("a1,5x"));
  EXPECT_EQ(decimal.lineField()->text(), QStringLiteral("1,5"));  // the comma can be typed
  EXPECT_EQ(decimal.error(), QStringLiteral("A number."));
  KelvoTextDialog pin({.kind = KelvoTextKind::PublicPin});
  QTest::keyClicks(pin.lineField(), QStringLiteral("1a2b3"));
  EXPECT_EQ(pin.lineField()->text(), QStringLiteral("123"));
  // The field holds the digits alone; the T is added when the answer is read.
  EXPECT_EQ(pin.trimmed(), QStringLiteral("T123"));
}

TEST_F(TextDialog, ReasonsShowOnlyOnceTouchedAndEnterKeepsAnInvalidDialogOpen) {
  KitWindow w;
  // A QCoro task starts running when it is called and goes on to its first suspension, so the
  // dialog is already up when this returns and w.top() can find it. The answer is collected at the
  // end of the test.
  auto answer = askText(w.page(), KelvoTextKind::Plain, QStringLiteral("Save"), QStringLiteral("Rename"),
                        {.initial = QStringLiteral("Holiday"), .label = QStringLiteral("Name")});
  auto* dialog = qobject_cast<KelvoTextDialog*>(w.top());
  // A fatal check, since the lines below use the pointer.
  ASSERT_NE(dialog, nullptr);
  QLineEdit* field = dialog->lineField();
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->selectedText(), QStringLiteral("Holiday"));  // typing replaces it
  EXPECT_TRUE(dialog->errorLabel()->isHidden());
  // The initial text is selected, so the spaces replace it. Trimmed, they leave nothing, which
  // makes the dialog invalid, and the typing counts as touching it, so the reason shows.
  QTest::keyClicks(field, QStringLiteral("   "));
  EXPECT_FALSE(dialog->okButton()->isEnabled());
  EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Type something."));
  QTest::keyClick(field, Qt::Key_Return);
  // The page counts as one and the dialog as the second, so 2 means the dialog is still up and 1
  // that it has gone.
  EXPECT_EQ(w.depth(), 2u);  // still open
  field->setText(QStringLiteral("  Beach "));
  QTest::keyClick(field, Qt::Key_Return);
  // The outer spaces are trimmed from the answer: "  Beach " comes back as "Beach".
  EXPECT_EQ(testing::run(std::move(answer)), std::optional<QString>(QStringLiteral("Beach")));
}

// Counts what reaches a widget once armed: the dialog's reaction to its
// field (its reason shown) would reach its error line.
class Watch final : public QObject {
 public:
  // Off until the test has put the widgets in their starting state, so that the events of the
  // setup are not counted.
  bool armed = false;
  int events = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    // Showing a child sends ShowToParent even while its parent is hidden, and Show once it is
    // really visible; a change of the enabled state sends EnabledChange. Together they catch both
    // the reason appearing and OK being switched.
    if (armed && (type == QEvent::ShowToParent || type == QEvent::Show || type == QEvent::EnabledChange)) ++events;
    // Returning false passes the event on, so watching does not change what the widget does.
    return false;
  }
};

// Deleting the dialog runs its own destructor first and then QWidget's, which deletes the
// children. A field that loses its focus or selection at that point may still send signals, and a
// handler in the dialog would then work on an object whose own part has already ended. The test
// detects such a call by its effect on the error line and on OK.
TEST_F(TextDialog, GoingWithTheFocusInItsFieldCallsNothingOfTheDialog) {
  // The two fields are different widget classes with their own signals, so each needs its own run.
  for (const bool multiline : {false, true}) {
    SCOPED_TRACE(multiline ? "several lines" : "one line");
    KitWindow w;
    // Blank: the dialog shows its reason and disables OK whenever its field
    // tells it of a change.
    auto* dialog = new KelvoTextDialog({.initial = QStringLiteral("   "), .multiline = multiline}, w.page());
    dialog->show();
    // The two pointer types are unrelated, so one side is cast to QWidget* to give the conditional
    // a common type.
    QWidget* field = multiline ? static_cast<QWidget*>(dialog->textField()) : dialog->lineField();
    field->setFocus();
    // Gives the line field a selection to lose, next to its focus.
    if (!multiline) dialog->lineField()->selectAll();
    // Focus can arrive with later events. Without it the field would have no focus to lose, and
    // the test would pass without trying anything.
    ASSERT_TRUE(testing::waitUntil([&] { return field->hasFocus(); }));
    // Both put the other way, so a call into the dialog changes them back.
    dialog->errorLabel()->hide();
    // Blank text calls for a visible reason and a disabled OK, so any update from the dialog has
    // to send one of the watched events.
    dialog->okButton()->setEnabled(true);
    // Declared outside the dialog and still alive after the delete below, so the filter is there
    // for the whole destruction.
    Watch watch;
    dialog->errorLabel()->installEventFilter(&watch);
    dialog->okButton()->installEventFilter(&watch);
    // The field loses its focus and its selection as the dialog goes.
    watch.armed = true;
    // A plain delete, not deleteLater, so that the destruction is over before the events are
    // counted.
    delete dialog;
    EXPECT_EQ(watch.events, 0) << "the dialog was called while it was being destroyed";
  }
}

// An empty dialog starts out invalid with OK disabled, but gives no reason yet. Return in the
// field counts as trying OK and brings the reason out.
TEST_F(TextDialog, UntouchedInvalidDialogHidesItsReasonUntilOkIsTried) {
  KitWindow w;
  auto answer = askText(w.page(), KelvoTextKind::Plain, QStringLiteral("Save"), QStringLiteral("Name it"));
  auto* dialog = qobject_cast<KelvoTextDialog*>(w.top());
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->okButton()->isEnabled());
  EXPECT_TRUE(dialog->errorLabel()->isHidden());
  // Sent to the field because a disabled button does not react to a click.
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Type something."));
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  // Cancel gives no value at all, which callers can tell from an empty text.
  EXPECT_EQ(testing::run(std::move(answer)), std::nullopt);
}

TEST_F(TextDialog, AllowEmptyAnswersAnEmptyTextAndPasswordsKeepTheirSpaces) {
  KitWindow w;
  auto empty = askText(w.page(), KelvoTextKind::PublicPin, QStringLiteral("OK"), QStringLiteral("Pin"),
                       {.allowEmpty = true});
  auto* dialog = qobject_cast<KelvoTextDialog*>(w.top());
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  // An optional that holds an empty text, so an accepted empty field differs from a cancelled
  // dialog. It also shows that an empty public pin does not become a lone T.
  EXPECT_EQ(testing::run(std::move(empty)), std::optional<QString>(QString()));

  auto secret = askText(w.page(), KelvoTextKind::Password, QStringLiteral("OK"), QStringLiteral("Password"));
  // The first dialog has closed, so the top entry is now the second one, and the pointer has to be
  // fetched again.
  dialog = qobject_cast<KelvoTextDialog*>(w.top());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->lineField()->echoMode(), QLineEdit::Password);
  // The tooltip names what a press will do, not the present state: "Show" while the text is
  // hidden, "Hide" once it can be read.
  EXPECT_EQ(dialog->eyeButton()->toolTip(), QStringLiteral("Show"));
  QTest::mouseClick(dialog->eyeButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->lineField()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(dialog->eyeButton()->toolTip(), QStringLiteral("Hide"));
  // The keys go straight to the field, so it does not matter whether the click on the eye button
  // moved the focus.
  QTest::keyClicks(dialog->lineField(), QStringLiteral(" pa ss "));
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  EXPECT_EQ(testing::run(std::move(secret)), std::optional<QString>(QStringLiteral(" pa ss ")));
}

TEST_F(TextDialog, MessagesTakeSeveralLinesAndEnterBreaksTheLine) {
  KitWindow w;
  auto answer = askText(w.page(), KelvoTextKind::Message, QStringLiteral("Send"), QStringLiteral("Note"));
  auto* dialog = qobject_cast<KelvoTextDialog*>(w.top());
  ASSERT_NE(dialog, nullptr);
  // This kind edits in the several-line field, so lineField() is not used here.
  ASSERT_NE(dialog->textField(), nullptr);
  QPlainTextEdit* field = dialog->textField();
  // Measured while the field is empty, as the height to compare with after the second line.
  const int oneLine = field->height();
  QTest::keyClicks(field, QStringLiteral("one"));
  // Return goes into the text here instead of answering, which is why the depth stays 2 and the
  // dialog is answered through its button.
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClicks(field, QStringLiteral("two"));
  EXPECT_EQ(w.depth(), 2u);
  EXPECT_GT(field->height(), oneLine);
  QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(answer)), std::optional<QString>(QStringLiteral("one\ntwo")));
}

TEST_F(TextDialog, AskNumberWithTheMediaEditorsSettings) {
  KitWindow w;
  // Shared by both dialogs below. The label and the limits feed the same text dialog as askText
  // uses, with the answer turned into a number.
  const AskNumberOptions settings{.label = QStringLiteral("seconds"), .initial = 5, .okLabel = QStringLiteral("Next"),
                                  .min = 0.2, .max = 14400, .decimal = true};
  auto five = askNumber(w.page(), QStringLiteral("How long does the photo show?"), settings);
  auto* dialog = qobject_cast<KelvoTextDialog*>(w.top());
  ASSERT_NE(dialog, nullptr);
  // The initial value is the double 5, shown without a decimal point.
  EXPECT_EQ(dialog->lineField()->text(), QStringLiteral("5"));
  EXPECT_EQ(dialog->okButton()->text(), QStringLiteral("Next"));
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  EXPECT_EQ(testing::run(std::move(five)), std::optional<double>(5));

  auto cancelled = askNumber(w.page(), QStringLiteral("How long does each photo show?"), settings);
  dialog = qobject_cast<KelvoTextDialog*>(w.top());
  // The typed text replaces the initial 5. Added after it, it would read 50.1, which is in range
  // and would give no reason.
  QTest::keyClicks(dialog->lineField(), QStringLiteral("0.1"));
  EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Use 0.2 to 14400."));
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  EXPECT_EQ(w.depth(), 2u);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  // Cancelling gives an empty optional, so no number has to stand for "no answer".
  EXPECT_EQ(testing::run(std::move(cancelled)), std::nullopt);
}

TEST_F(TextDialog, ConfirmAnswersThroughTheKeyboard) {
  KitWindow w;
  // The first button takes the keyboard: Tab moves to the confirm button,
  // Space presses it.
  auto yes = kelvoConfirm(w.page(), QStringLiteral("Move to the trash?"), QStringLiteral("You can put it back."));
  // Read from the application and not from the dialog, so the test checks where keys really go.
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(qobject_cast<QPushButton*>(focused)->text(), QStringLiteral("Cancel"));
  QTest::keyClick(focused, Qt::Key_Tab);
  // Fetched again because Tab has moved the focus; the old pointer is still the Cancel button.
  focused = QApplication::focusWidget();
  EXPECT_EQ(qobject_cast<QPushButton*>(focused)->text(), QStringLiteral("OK"));
  QTest::keyClick(focused, Qt::Key_Space);
  EXPECT_TRUE(testing::run(std::move(yes)));

  // Escape dismisses: false.
  auto escaped = kelvoConfirm(w.page(), QStringLiteral("Leave?"), QStringLiteral("Your changes are kept."));
  // Sent to the focused widget, as a real key press would be, and handled further up from there.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(testing::run(std::move(escaped)));
  EXPECT_EQ(w.depth(), 1u);
}

TEST_F(TextDialog, ConfirmAnswersFalseForCancelAndATapOutside) {
  KitWindow w;
  auto cancelled = kelvoConfirm(w.page(), QStringLiteral("Delete?"), QStringLiteral("Gone for good."),
                                {.confirmLabel = QStringLiteral("Delete"), .destructive = true,
                                 .icon = QStringLiteral("delete_forever")});
  auto* frame = qobject_cast<KelvoDialogFrame*>(w.top());
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->iconControl(), nullptr);
  // The actions stand in the order cancel, confirm, so front() is the cancel button and back()
  // below the confirm button.
  QTest::mouseClick(frame->actionArea()->actions().front(), Qt::LeftButton);
  EXPECT_FALSE(testing::run(std::move(cancelled)));

  auto outside = kelvoConfirm(w.page(), QStringLiteral("Delete?"), QStringLiteral("Gone for good."));
  // A point near the barrier's top left corner, outside the dialog. A tap there counts as a
  // dismissal, which a confirm answers with false.
  QTest::mouseClick(barrierOf(w.top()), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(testing::run(std::move(outside)));

  auto confirmed = kelvoConfirm(w.page(), QStringLiteral("Delete?"), QStringLiteral("Gone for good."));
  frame = qobject_cast<KelvoDialogFrame*>(w.top());
  QTest::mouseClick(frame->actionArea()->actions().back(), Qt::LeftButton);
  EXPECT_TRUE(testing::run(std::move(confirmed)));
}

TEST_F(TextDialog, ANonDismissibleDialogIgnoresTapsOutsideAndEscape) {
  KitWindow w;
  // The actions are given as a function that makes the buttons. Each closing button carries the
  // value the dialog answers with, so its type has to match the dialog's, int and 7 here.
  auto answer = kelvoDialog<int>(w.page(), {.actions = [] {
                                              return std::vector<QAbstractButton*>{
                                                  closingButton(QStringLiteral("Seven"), ButtonKind::Filled, 7)};
                                            },
                                            .content = QStringLiteral("Pick"),
                                            .dismissible = false});
  QWidget* content = w.top();
  QTest::mouseClick(barrierOf(content), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(barrierOf(content), Qt::Key_Escape);
  // Lets a close that was only queued take effect before the depth is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(w.depth(), 2u);
  QTest::mouseClick(qobject_cast<KelvoDialogFrame*>(content)->actionArea()->actions().front(), Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(answer)), std::optional<int>(7));
}

// An empty subclass gives these tests a suite name of their own while they keep the theme setup.
class DialogFrame : public TextDialog {};

std::vector<QAbstractButton*> buttons(int n) {
  std::vector<QAbstractButton*> made;
  for (int i = 0; i < n; ++i) made.push_back(new QPushButton(QString::number(i)));
  return made;
}

// One or two actions share a row with a gap of 12; three or more are stacked at full width with a
// gap of 8. Each button is at least 48 high in both arrangements.
TEST_F(DialogFrame, ActionsShareARowUpToTwoAndStackFromThree) {
  for (int n : {1, 2, 3, 4}) {
    KelvoDialogFrame frame({.title = dialogText(QStringLiteral("Title")), .actions = buttons(n)});
    // The frame has no window to size it here, so it is given a width and the height it asks for
    // at that width.
    frame.resize(460, frame.heightForWidth(460));
    frame.show();
    QCoreApplication::processEvents();
    const auto& actions = frame.actionArea()->actions();
    for (QAbstractButton* b : actions) EXPECT_GE(b->height(), 48);
    if (n <= 2) {
      // With one action front() and back() are the same button, so this says something only for
      // two.
      EXPECT_EQ(actions.front()->y(), actions.back()->y());
      if (n == 2) {
        // QRect::right() is x + width - 1, hence the extra 1. A button at 0 with width 200 has
        // right() 199, so with the next one at 212 the gap is 212 - 199 - 1 = 12. bottom() works
        // the same way below.
        EXPECT_EQ(actions[1]->x() - actions[0]->geometry().right() - 1, 12);
        // An odd width cannot be halved evenly: 389 splits into 194 and 195.
        EXPECT_NEAR(actions[0]->width(), actions[1]->width(), 1);
      }
    } else {
      for (int i = 1; i < n; ++i) {
        EXPECT_EQ(actions[i]->y() - actions[i - 1]->geometry().bottom() - 1, 8);
        EXPECT_EQ(actions[i]->width(), frame.actionArea()->width());
      }
    }
  }
  KelvoDialogFrame bare({.content = dialogText(QStringLiteral("Only text"))});
  // Without actions there is no action area, so actionArea() can be null and has to be checked by
  // code that may meet such a frame.
  EXPECT_EQ(bare.actionArea(), nullptr);
}

// A dialog's first focus never rests on a choice that loses something: it
// goes to the keeping choice the dialog marks, else to the first choice
// that does not lose, else to the dialog itself, whatever order the
// buttons stand in, so a key pressed at once loses nothing.
TEST_F(DialogFrame, TheFirstFocusIsTheKeepingChoiceNeverALosingOne) {
  KitWindow w;
  using Choices = std::vector<std::pair<const char*, std::optional<ChoiceKind>>>;
  // Each button closes the dialog with its own label. A choice without a kind stays unmarked,
  // which is a case of its own and not the same as one that keeps.
  auto made = [](const Choices& choices) {
    std::vector<QAbstractButton*> buttons;
    for (const auto& [label, kind] : choices) {
      QPushButton* button = closingButton(QString::fromUtf8(label), ButtonKind::Filled, QString::fromUtf8(label));
      if (kind) markChoice(button, *kind);
      buttons.push_back(button);
    }
    return buttons;
  };
  // In the action area, or in the content (the stop dialog's two big buttons).
  auto frame = [made](const Choices& choices, bool inContent) {
    // Captured by value, since the dialog calls this builder after frame() has returned and its
    // arguments are gone.
    return [made, choices, inContent]() -> QWidget* {
      if (!inContent) return new KelvoDialogFrame({.title = dialogText(QStringLiteral("Sure?")), .actions = made(choices)});
      auto* row = new QWidget;
      auto* layout = new QHBoxLayout(row);
      for (QAbstractButton* button : made(choices)) layout->addWidget(button);
      return new KelvoDialogFrame({.title = dialogText(QStringLiteral("Stop recording?")), .content = row});
    };
  };
  const struct {
    const char* dialog;
    // The dialogs answer with different types, so each is wrapped in a task without a value to fit
    // one table. A coroutine lambda reads its captures from the closure object, not from a copy in
    // its own frame, so the closures must outlive their tasks; they stay in this array until the
    // loop has ended.
    std::function<QCoro::Task<void>(QWidget*)> open;
    const char* focused;  // nullptr: no button
  } cases[] = {
      {"delete forever",
       [](QWidget* c) -> QCoro::Task<void> {
         auto asking = kelvoConfirm(c, QStringLiteral("Delete 2 items forever?"), QStringLiteral("This cannot be undone."),
                                    {.confirmLabel = QStringLiteral("Delete forever"), .destructive = true});
         co_await std::move(asking);
       },
       "Cancel"},
      {"discard a photo",
       [](QWidget* c) -> QCoro::Task<void> {
         auto asking = kelvoConfirm(c, QStringLiteral("Discard this photo?"), QStringLiteral("The photo will not be kept."),
                                    {.cancelLabel = QStringLiteral("Keep"), .confirmLabel = QStringLiteral("Discard"),
                                     .destructive = true});
         co_await std::move(asking);
       },
       "Keep"},
      {"leave a setting",
       [](QWidget* c) -> QCoro::Task<void> {
         auto asking = askToSettle(c, {.title = QStringLiteral("Quality"), .before = QStringLiteral("High"),
                                       .after = QStringLiteral("Low")});
         co_await std::move(asking);
       },
       "Keep editing"},
      {"losing choice first, keeping one marked",
       [frame](QWidget* c) -> QCoro::Task<void> {
         // The marked choice wins although it stands second and lies in the content, not in the
         // action area.
         auto asking = showKelvoDialog(c, {.builder = frame({{"Discard", ChoiceKind::Loses}, {"Save", ChoiceKind::Keeps}}, true)});
         co_await std::move(asking);
       },
       "Save"},
      {"losing choice first, nothing else marked",
       [frame](QWidget* c) -> QCoro::Task<void> {
         // Nothing is marked as keeping, so the unmarked Cancel takes the focus as the first
         // choice that does not lose.
         auto asking = showKelvoDialog(c, {.builder = frame({{"Empty Trash", ChoiceKind::Loses}, {"Cancel", std::nullopt}}, false)});
         co_await std::move(asking);
       },
       "Cancel"},
      {"only a losing choice",
       [frame](QWidget* c) -> QCoro::Task<void> {
         auto asking = showKelvoDialog(c, {.builder = frame({{"Delete forever", ChoiceKind::Loses}}, false)});
         co_await std::move(asking);
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    auto shown = c.open(w.page());
    ASSERT_EQ(w.depth(), 2u);
    // Null when the focus is on something other than a push button, which is what the last case
    // expects.
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (c.focused) {
      ASSERT_NE(focused, nullptr);
      EXPECT_EQ(focused->text(), QString::fromUtf8(c.focused));
    } else {
      EXPECT_EQ(focused, nullptr);
    }
    // In the last case this goes to the dialog itself, so Escape must work there without a focused
    // button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Runs the task to its end, so the dialog is gone before the next case opens its own.
    testing::run(std::move(shown));
    EXPECT_EQ(w.depth(), 1u);
  }
}

// A button given dialog colours draws its words in the colour given, in
// the content (where the stop dialog has its Save and Discard) as in the
// action row; one of the row is drawn by the row, in the row's type, however
// late it was given its colours. The buttons hold words and no icon: what
// is near the words' colour is the words.
TEST_F(DialogFrame, AButtonInDialogColoursDrawsItsWordsInThem) {
  const QColor pill(0xD3, 0x2F, 0x2F);
  const QColor words(0xFF, 0xEB, 0x3B);  // a colour of neither the theme nor the pill
  // This font stands out from the type the row uses. A button in the row that still drew itself
  // would show it, and the two images compared at the end would differ.
  QFont large = QApplication::font();
  large.setPixelSize(30);
  large.setWeight(QFont::Thin);
  // The same row twice: its button coloured before the row takes it (as a
  // destructive confirm's is) and after.
  std::vector<QImage> rows;
  for (const bool colouredLate : {false, true}) {
    SCOPED_TRACE(colouredLate ? "coloured in the row" : "coloured before the row");
    auto* inContent = new QPushButton(QStringLiteral("Discard"));
    auto* inRow = new QPushButton(QStringLiteral("Delete"));
    for (QPushButton* button : {inContent, inRow}) {
      button->setFont(large);
      QPalette palette = button->palette();
      // Black words in the palette mean that pixels near the given colour can come only from the
      // dialog colours.
      palette.setColor(QPalette::ButtonText, Qt::black);
      button->setPalette(palette);
    }
    setDialogButtonColours(inContent, pill, words);
    if (!colouredLate) setDialogButtonColours(inRow, pill, words);
    KelvoDialogFrame frame({.content = inContent, .actions = {new QPushButton(QStringLiteral("Cancel")), inRow}});
    // The row has already taken the button here, so it has to pick up colours that arrive later.
    if (colouredLate) setDialogButtonColours(inRow, pill, words);
    frame.resize(460, frame.heightForWidth(460));
    frame.show();
    QCoreApplication::processEvents();
    ASSERT_GT(inContent->width(), 100);
    const QImage content = inContent->grab().toImage();
    // The pill must fill more than a third of the button; the rest is left to the words and the
    // corners. At 300 by 48 that is over 4800 of 14400 pixels.
    EXPECT_GT(testing::pixelsNear(content, pill), content.width() * content.height() / 3);
    EXPECT_GT(testing::pixelsNear(content, words), 40) << "the words in the content are not drawn in their colour";
    const QImage row = inRow->grab().toImage();
    EXPECT_GT(testing::pixelsNear(row, words), 40) << "the words in the row are not drawn in their colour";
    rows.push_back(row);
  }
  // Compares the images pixel by pixel, so the moment of colouring may not change the drawing at
  // all.
  EXPECT_TRUE(rows[0] == rows[1]) << "a button coloured in the row is not drawn by the row";
}

TEST_F(DialogFrame, GapsBetweenIconTitleAndContent) {
  KelvoDialogFrame iconOnly({.icon = DialogIcon{QStringLiteral("info")}, .content = dialogText(QStringLiteral("Text"))});
  iconOnly.resize(460, iconOnly.heightForWidth(460));
  iconOnly.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(iconOnly.iconControl()->geometry().top(), 24);
  EXPECT_EQ(iconOnly.iconControl()->width(), 56);
  // The space of 24 above the icon is repeated between icon and content when there is no title.
  EXPECT_EQ(iconOnly.contentArea()->y() - iconOnly.iconControl()->geometry().bottom() - 1, 24);

  KelvoDialogFrame contentOnly({.content = dialogText(QStringLiteral("Text"))});
  contentOnly.resize(460, contentOnly.heightForWidth(460));
  contentOnly.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(contentOnly.contentArea()->y(), 24);
  // The space below the content is smaller than above it, 16 against 24. In a frame 100 high, an
  // area whose bottom() is 83 leaves 100 - 83 - 1 = 16.
  EXPECT_EQ(contentOnly.height() - contentOnly.contentArea()->geometry().bottom() - 1, 16);
}

// When the text is taller than the window, the dialog stops growing and its content area scrolls.
// The action area stays outside the scrolling part, so the button can be clicked without scrolling
// first.
TEST_F(DialogFrame, TallContentScrollsInsideTheWindow) {
  KitWindow w({}, QSize(600, 400));
  QString longText;
  for (int i = 0; i < 200; ++i) longText += QStringLiteral("A long line of explanation. ");
  auto answer = kelvoDialog<bool>(w.page(), {.actions = [] {
                                               return std::vector<QAbstractButton*>{
                                                   closingButton(QStringLiteral("OK"), ButtonKind::Filled, true)};
                                             },
                                             .content = longText,
                                             .title = QStringLiteral("Read this")});
  auto* frame = qobject_cast<KelvoDialogFrame*>(w.top());
  ASSERT_NE(frame, nullptr);
  // At least 24 stay free between the dialog and the window's lower edge.
  EXPECT_LE(frame->geometry().bottom(), 400 - 24);
  EXPECT_EQ(frame->width(), 460);
  EXPECT_GT(frame->contentArea()->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(frame->actionArea()->isVisible());
  QTest::mouseClick(frame->actionArea()->actions().front(), Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(answer)), std::optional<bool>(true));
}

// A line shown in the content while the dialog is up (a reason under a
// field) makes the dialog grow to hold it, and hidden again, shrink back:
// nothing is left to scroll to.
TEST_F(DialogFrame, ContentThatGrowsWhileShownGrowsTheDialogAndShrinksItBack) {
  KitWindow w({}, QSize(800, 600));
  QLabel* first = nullptr;
  QLabel* later = nullptr;
  // The labels are made inside the builder and handed out through the captured references, since
  // the test has to show and hide one of them later.
  auto answer = kelvoDialog<bool>(w.page(), {.builder = [&first, &later] {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    first = dialogText(QStringLiteral("The first line"));
    column->addWidget(first);
    later = dialogText(QStringLiteral("A line shown later, under the first one"));
    // Hidden before the dialog is measured, so the first height does not include it.
    later->hide();
    column->addWidget(later);
    return new KelvoDialogFrame({.title = dialogText(QStringLiteral("Grow")),
                                 .content = body,
                                 .actions = {closingButton(QStringLiteral("OK"), ButtonKind::Filled, true)}});
  }});
  auto* frame = qobject_cast<KelvoDialogFrame*>(w.top());
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(later, nullptr);
  const int before = frame->height();
  // A condition to poll, not a single check: the new line passes through several layouts, and the
  // dialog can have its new height before the labels are in place.
  const auto seenWhole = [&] {
    const QWidget* view = frame->contentArea()->viewport();
    // Both rectangles are mapped to the window's root, because the view and the label have
    // different parents and their own coordinates cannot be compared.
    const QRect visible(view->mapTo(&w.root, QPoint(0, 0)), view->size());
    const QRect placed(later->mapTo(&w.root, QPoint(0, 0)), later->size());
    // Laid out under the first line, both at their whole height (neither
    // squeezed to make room), and whole in the part that is seen.
    const int under = first->mapTo(&w.root, QPoint(0, first->height())).y();
    // A wrapped label needs heightForWidth at its present width; anything lower means that the
    // layout squeezed it and cut off words.
    const auto whole = [](const QLabel* label) { return label->height() >= label->heightForWidth(label->width()); };
    return later->isVisible() && placed.top() >= under && whole(first) && whole(later) && visible.contains(placed) &&
           w.root.rect().contains(placed);
  };
  later->show();
  EXPECT_TRUE(testing::waitUntil(seenWhole));
  EXPECT_GT(frame->height(), before);
  EXPECT_EQ(frame->contentArea()->verticalScrollBar()->maximum(), 0);
  // The dialog grows to both sides and stays in the middle of the window, instead of growing
  // downwards from its old top.
  EXPECT_EQ(frame->geometry().center().y(), w.root.rect().center().y());
  later->hide();
  // Exactly the old height, so no space is kept for the hidden line.
  EXPECT_TRUE(testing::waitUntil([&] { return frame->height() == before; }));
  QTest::mouseClick(frame->actionArea()->actions().front(), Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(answer)), std::optional<bool>(true));
}

// Work that reports two stages and then reads what the dialog shows. The pointers must stay valid
// until the task has finished, as the test's locals do.
QCoro::Task<int> finishAtFull(WorkProgress* progress, KitWindow* w, QString* seen) {
  progress->set(WorkStage{0.42, QStringLiteral("Saving")});
  // The pause returns to the event loop, which lets the dialog react to the stage before the work
  // goes on.
  auto pause1 = QCoro::sleepFor(std::chrono::milliseconds(5));
  co_await std::move(pause1);
  progress->set(WorkStage{1.0, QStringLiteral("Done")});
  // Keeps the work running at 100%, so the labels can be read while the dialog is still up; once
  // the task returns, the dialog closes.
  auto pause2 = QCoro::sleepFor(std::chrono::milliseconds(5));
  co_await std::move(pause2);
  *seen = w->top()->findChild<QLabel*>(QStringLiteral("Stage"))->text() + QStringLiteral("|") +
          w->top()->findChild<QLabel*>(QStringLiteral("Progress"))->text();
  co_return 7;
}

// Fails after a pause, when the dialog is already up, so the caller has to take it down on the way
// out of an exception.
QCoro::Task<int> failHalfway(WorkProgress* progress) {
  progress->set(WorkStage{0.5, QStringLiteral("Copying")});
  auto pause3 = QCoro::sleepFor(std::chrono::milliseconds(5));
  co_await std::move(pause3);
  throw std::runtime_error("disk full");
}

TEST_F(TextDialog, BusyDialogShowsProgressAndClosesBeforeAnsweringOrFailing) {
  // Without a stage the line is empty, even when there is a detail text.
  EXPECT_EQ(workProgressLine(std::nullopt, QStringLiteral("x")), QString());
  // The percentage is cut off, not rounded: 0.429 is 42.9 percent and shows as 42%. The dot joins
  // it to the detail and is left out when there is none.
  EXPECT_EQ(workProgressLine(WorkStage{0.429, {}}, QStringLiteral("3 files")), QStringLiteral("42% \u00B7 3 files"));
  EXPECT_EQ(workProgressLine(WorkStage{1.0, {}}, QString()), QStringLiteral("100%"));

  KitWindow w;
  // Declared before the task that uses them, together with the window, so they outlive it.
  WorkProgress progress;
  QString seen;
  auto done = whileWorking<int>(
      w.page(), [&] { return finishAtFull(&progress, &w, &seen); }, QStringLiteral("Exporting"),
      QStringLiteral("3 files"), &progress);
  // Before any progress: the title; the dialog cannot be dismissed.
  EXPECT_EQ(w.depth(), 2u);
  // Sent to the barrier, where a dismissible dialog would close; here the work has to finish
  // first.
  QTest::keyClick(barrierOf(w.top()), Qt::Key_Escape);
  EXPECT_EQ(w.depth(), 2u);
  EXPECT_EQ(testing::run(std::move(done)), 7);
  EXPECT_EQ(seen, QStringLiteral("Done|100% \u00B7 3 files"));
  // The dialog has gone by the time the answer is there, so a caller can open the next one at
  // once.
  EXPECT_EQ(w.depth(), 1u);

  auto failing = whileWorking<int>(w.page(), [&] { return failHalfway(&progress); }, QStringLiteral("Copying"),
                                   QString(), &progress);
  // The exception passes through the awaiting tasks with its type kept and comes out of run().
  EXPECT_THROW(testing::run(std::move(failing)), std::runtime_error);
  // A failure must take the dialog down as well, or the page would stay blocked by one that cannot
  // be dismissed.
  EXPECT_EQ(w.depth(), 1u);
}

}  // namespace
}  // namespace kelvo
