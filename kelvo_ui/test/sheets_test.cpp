// Bottom sheets on a real window: the menu sheet's rows and answers, a
// sheet dismissed by its scrim, by Escape and by a drag, its height, and
// the text entry sheet with its TextChoice.
#include "dialogs/menu_sheet.h"
#include "dialogs/sheets.h"
#include "dialogs/text_entry_sheet.h"
#include "paint/neon_icon.h"

#include "ink_contrast.h"
#include "kit_window.h"
#include "picture_colours.h"
#include "switch_button.h"
#include "test_support.h"
#include "text/elided_label.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::KitWindow;

// A sheet's surface is a direct child of its barrier. Escape and taps on the scrim are sent to
// that parent rather than to the surface, so the content must be parented by the time this is
// asked.
QWidget* barrierOf(QWidget* content) { return content->parentWidget(); }

// Null when the top of the window is no sheet surface or when the surface holds something other
// than a menu. Ask again after another sheet opens, because the answer follows whatever is on top.
KelvoMenuSheet* menuOf(const KitWindow& w) {
  auto* surface = qobject_cast<KelvoSheetSurface*>(w.top());
  return surface != nullptr ? qobject_cast<KelvoMenuSheet*>(surface->content()) : nullptr;
}

// Values count from 1 while tiles count from 0, so a tap on tiles()[1] answers 2. One row has no
// subtitle, one has no icon, and the last is both destructive and disabled.
std::vector<KelvoMenuItem<int>> threeRows() {
  return {{.value = 1, .label = QStringLiteral("By date"), .icon = QStringLiteral("event")},
          {.value = 2, .label = QStringLiteral("By name"), .subtitle = QStringLiteral("A to Z")},
          {.value = 3, .label = QStringLiteral("Delete"), .icon = QStringLiteral("delete"), .destructive = true,
           .enabled = false}};
}

TEST(MenuSheet, ATappedRowAnswersItsValue) {
  KitWindow w;
  // The sheet has to be up when this call returns, since the next line looks for it without
  // running any events. The task is kept and awaited only after the tap that ends it.
  auto answer = showKelvoMenuSheet<int>(w.page(), {.items = threeRows(), .title = QStringLiteral("Sort")});
  KelvoMenuSheet* menu = menuOf(w);
  ASSERT_NE(menu, nullptr);
  auto* surface = qobject_cast<KelvoSheetSurface*>(w.top());
  EXPECT_TRUE(surface->hasDragHandle());
  // QRect::bottom() is top + height - 1, so a surface flush with the foot of a 400 high window
  // reports 399.
  EXPECT_EQ(surface->geometry().bottom(), w.root.height() - 1);  // at the bottom of the window
  ASSERT_EQ(menu->tiles().size(), 3u);
  EXPECT_NE(menu->tiles()[1]->findChild<QLabel*>(QStringLiteral("Subtitle")), nullptr);
  QTest::mouseClick(menu->tiles()[1], Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(answer)), std::optional<int>(2));
}

TEST(MenuSheet, ADisabledRowTakesNoTapAndIsFaded) {
  KitWindow w;
  auto answer = showKelvoMenuSheet<int>(w.page(), {.items = threeRows()});
  QAbstractButton* disabled = menuOf(w)->tiles()[2];
  EXPECT_FALSE(disabled->isEnabled());
  // The fade is a graphics effect on the tile itself, so it covers the icon and the label
  // together.
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(disabled->graphicsEffect());
  ASSERT_NE(fade, nullptr);
  EXPECT_DOUBLE_EQ(fade->opacity(), 0.45);
  QTest::mouseClick(disabled, Qt::LeftButton);
  // Pending events run first, so that an answer wrongly given by the disabled row would have
  // closed the sheet before the depth is read. Depth 2 is the page with the sheet over it.
  QCoreApplication::processEvents();
  EXPECT_EQ(w.depth(), 2u);
  // An enabled row still answers after the refused tap, and its answer is what lets the task
  // finish.
  QTest::mouseClick(menuOf(w)->tiles()[0], Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(answer)), std::optional<int>(1));
}

// The ink each text of a sheet is drawn in, read from the window's pixels:
// the title and labels in on-surface, a destructive row's label in the
// error colour, a subtitle in on-surface-variant; the same after a switch
// of the theme while the sheet is open.
TEST(MenuSheet, ItsTextsReadInTheirThemeColoursAcrossASwitch) {
  KitWindow w;
  // The second row sets green and destructive together; with only one of them the circle check at
  // the end of the loop could not tell which wins.
  auto answer = showKelvoMenuSheet<int>(
      w.page(), {.items = {{.value = 1, .label = QStringLiteral("Share"), .icon = QStringLiteral("share"),
                            .subtitle = QStringLiteral("Send it anywhere")},
                           {.value = 2, .label = QStringLiteral("Delete"), .icon = QStringLiteral("delete"),
                            .colour = QColor(Qt::green), .destructive = true}},
                 .title = QStringLiteral("Photo")});
  KelvoMenuSheet* menu = menuOf(w);
  ASSERT_NE(menu, nullptr);
  QApplication::processEvents();
  // Finds a row's main text by leaving out the subtitle and labels without text. The cast on the
  // last return gives both returns the same type, which the deduced return type needs.
  auto label = [&](int row) {
    for (QLabel* found : menu->tiles()[std::size_t(row)]->findChildren<QLabel*>())
      if (found->objectName() != QStringLiteral("Subtitle") && !found->text().isEmpty()) return found;
    return static_cast<QLabel*>(nullptr);
  };
  ASSERT_NE(label(0), nullptr);
  ASSERT_NE(label(1), nullptr);
  auto* subtitle = menu->tiles()[0]->findChild<QLabel*>(QStringLiteral("Subtitle"));
  ASSERT_NE(subtitle, nullptr);
  // Light comes back at the end, so the switch is checked in both directions on the same open
  // sheet.
  for (Brightness brightness : {Brightness::Light, Brightness::Dark, Brightness::Light}) {
    SCOPED_TRACE(brightness == Brightness::Dark ? "dark" : "light");
    ThemeController::instance().setBrightness(brightness, false);
    QApplication::processEvents();
    // Read after the switch. The table below is rebuilt in each pass and copies the colours of the
    // brightness now in force.
    const ColorScheme& s = themeOf().scheme;
    const struct {
      const char* what;
      QWidget* text;
      QColor colour;
    } cases[] = {{"title", menu->titleLabel(), s.onSurface},
                 {"label", label(0), s.onSurface},
                 {"destructive label", label(1), s.error},
                 {"subtitle", subtitle, s.onSurfaceVariant}};
    for (const auto& c : cases) {
      // Taken from what is drawn rather than from a palette, so a label that kept the old theme's
      // colour shows up here.
      const testing::Ink ink = testing::inkOf(testing::seenOf(c.text));
      EXPECT_TRUE(testing::closeTo(ink.ink, c.colour, 24))
          << c.what << " reads " << ink.ink.name().toStdString() << " on " << ink.background.name().toStdString()
          << ", not " << c.colour.name().toStdString();
      // A check of its own: the ink can match the scheme's colour and still stand on a background
      // too close to it.
      EXPECT_GE(ink.contrast, 3.0) << c.what;
    }
    auto* circle = menu->tiles()[1]->findChild<KelvoIconCircle*>();
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->colour(), s.error) << "a destructive row's circle takes the error colour over its own";
  }
  // No row was tapped, so the sheet is ended from outside and the task completes without a value.
  QTest::keyClick(barrierOf(w.top()), Qt::Key_Escape);
  EXPECT_EQ(testing::run(std::move(answer)), std::nullopt);
}

TEST(Sheet, ATapOnTheScrimAboveItAnswersNothing) {
  KitWindow w;
  auto answer = showKelvoMenuSheet<int>(w.page(), {.items = threeRows(), .title = QStringLiteral("Sort")});
  QWidget* surface = w.top();
  // The click below goes straight to the barrier at y = 5. Only a surface starting lower than that
  // leaves the point on bare scrim.
  ASSERT_GT(surface->y(), 10);
  QTest::mouseClick(barrierOf(surface), Qt::LeftButton, {}, QPoint(w.root.width() / 2, 5));
  EXPECT_EQ(testing::run(std::move(answer)), std::nullopt);
  EXPECT_EQ(w.depth(), 1u);
}

TEST(Sheet, EscapeAndADownwardDragAnswerNothingAndASmallDragSettlesBack) {
  KitWindow w;
  auto escaped = kelvoSheet<int>(w.page(), [] { return new QLabel(QStringLiteral("content")); });
  QTest::keyClick(barrierOf(w.top()), Qt::Key_Escape);
  EXPECT_EQ(testing::run(std::move(escaped)), std::nullopt);

  auto dragged = kelvoSheet<int>(
      w.page(),
      [] {
        // 300 high gives the surface room for the long drag further down, which runs from y = 10
        // to y = 200.
        auto* tall = new QWidget;
        tall->setMinimumHeight(300);
        return tall;
      },
      true);
  QWidget* surface = w.top();
  const int rest = surface->y();
  QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, 10));
  // Built by hand so that it says the left button is held: a move has no button of its own, and
  // LeftButton stands in the buttons state.
  QMouseEvent small(QEvent::MouseMove, QPointF(20, 30), surface->mapToGlobal(QPointF(20, 30)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface, &small);
  // Pressed at y = 10 and moved to y = 30, so the surface follows the pointer by 20.
  EXPECT_EQ(surface->y(), rest + 20);
  // The surface already sits 20 lower, so this local point is 40 below the press on the screen,
  // still too short to dismiss the sheet.
  QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(20, 30));
  // Read with no events run in between, so the surface must be back at rest as soon as the button
  // is released.
  EXPECT_EQ(surface->y(), rest);
  EXPECT_EQ(w.depth(), 2u);
  QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, 10));
  // There is no move before this release; its own distance of 190 is enough to dismiss.
  QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(20, 200));
  EXPECT_EQ(testing::run(std::move(dragged)), std::nullopt);
}

TEST(Sheet, ManyRowsGrowToTheWindowsHeightAndScroll) {
  // The window's size is fixed here because the surface is compared with exactly this rectangle
  // below.
  KitWindow w({}, QSize(500, 400));
  std::vector<KelvoMenuItem<int>> many;
  for (int i = 0; i < 30; ++i) many.push_back({.value = i, .label = QStringLiteral("Row %1").arg(i)});
  auto answer = showKelvoMenuSheet<int>(
      w.page(), {.items = many, .title = QStringLiteral("A title long enough to be cut with an ellipsis at the end "
                                                        "of its one line in a narrow window")});
  QWidget* surface = w.top();
  EXPECT_EQ(surface->geometry(), QRect(0, 0, 500, 400));
  auto* scroll = menuOf(w)->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // A maximum above 0 means the rows are taller than the viewport, so the surplus scrolls instead
  // of pushing the sheet past the window.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  auto* title = qobject_cast<ElidedLabel*>(menuOf(w)->titleLabel());
  ASSERT_NE(title, nullptr);
  // text() gives the cut form as drawn; U+2026 is the ellipsis character.
  EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
  QTest::keyClick(barrierOf(surface), Qt::Key_Escape);
  EXPECT_EQ(testing::run(std::move(answer)), std::nullopt);
}

TEST(TextChoice, InkIsBlackOnWhiteAndYellowBoxesAndTheColourItselfUnboxed) {
  for (QRgb colour : textSwatchColours()) {
    const TextChoice boxed(QStringLiteral("x"), colour, true, 1);
    // These two are the only swatches expected to take black letters. A swatch added later is held
    // to white unless it is named here as well.
    const bool light = colour == 0xFFFFFFFF || colour == 0xFFFDD835;
    EXPECT_EQ(boxed.ink(), light ? 0xFF000000 : 0xFFFFFFFF) << std::hex << colour;
    EXPECT_EQ(TextChoice(QStringLiteral("x"), colour, false, 1).ink(), colour);
  }
}

// Each test gets a window of its own. The sheet is looked up anew on every call, so a test can
// open a second one after the first has answered.
class TextSheet : public ::testing::Test {
 protected:
  TextEntrySheet* sheet() const {
    auto* surface = qobject_cast<KelvoSheetSurface*>(w.top());
    return surface != nullptr ? qobject_cast<TextEntrySheet*>(surface->content()) : nullptr;
  }
  KitWindow w;
};

TEST_F(TextSheet, AddingAnswersTheTrimmedTextAndAnEmptyTextAnswersNothing) {
  // Without a starting choice the sheet is in its adding form: its own title and no remove button.
  auto added = askForText(w.page());
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->findChild<QLabel*>(QStringLiteral("Title"))->text(), QStringLiteral("Add text"));
  EXPECT_EQ(sheet()->removeButton(), nullptr);
  EXPECT_TRUE(sheet()->field()->hasFocus());
  QTest::keyClicks(sheet()->field(), QStringLiteral("  Hello  "));
  QTest::mouseClick(sheet()->okButton(), Qt::LeftButton);
  const std::optional<TextChoice> choice = testing::run(std::move(added));
  ASSERT_TRUE(choice.has_value());
  // Only the text was touched, so the rest are the defaults: opaque white, no box, size 1.0. The
  // blanks at both ends are gone.
  EXPECT_EQ(*choice, TextChoice(QStringLiteral("Hello"), 0xFFFFFFFF, false, 1.0));

  auto blank = askForText(w.page());
  // Three blanks trim to an empty text. With no earlier text to empty, that counts as no answer.
  QTest::keyClicks(sheet()->field(), QStringLiteral("   "));
  QTest::mouseClick(sheet()->okButton(), Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(blank)), std::nullopt);
}

TEST_F(TextSheet, ChangingThenEmptyingOrRemovingAnswersAnEmptyText) {
  const TextChoice start(QStringLiteral("Old"), 0xFFE53935, true, 2.0);
  auto emptied = askForText(w.page(), start);
  EXPECT_EQ(sheet()->findChild<QLabel*>(QStringLiteral("Title"))->text(), QStringLiteral("Change the text"));
  EXPECT_TRUE(sheet()->boxSwitch()->isChecked());
  // With a starting choice an empty text is an answer in itself: it comes back with the colour,
  // box and size still as they were.
  sheet()->field()->clear();
  QTest::mouseClick(sheet()->okButton(), Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(emptied)), std::optional<TextChoice>(TextChoice({}, 0xFFE53935, true, 2.0)));

  auto removed = askForText(w.page(), start);
  // Moved away from the starting 2.0 first, so the 1.0 answered below can come from neither the
  // start nor the slider. Removing keeps the colour but resets box and size.
  sheet()->setSizeFactor(2.5);
  ASSERT_NE(sheet()->removeButton(), nullptr);
  QTest::mouseClick(sheet()->removeButton(), Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(removed)), std::optional<TextChoice>(TextChoice({}, 0xFFE53935, false, 1.0)));
}

TEST_F(TextSheet, TheSizeIsAnsweredAsSetWhileThePreviewStaysInItsRange) {
  auto answer = askForText(w.page());
  QTest::keyClicks(sheet()->field(), QStringLiteral("Big"));
  // The slider counts in hundredths, so 300 is a factor of 3.0. The preview stops at 1.6 times its
  // 22, which is 35.2.
  sheet()->sizeSlider()->setValue(300);
  EXPECT_DOUBLE_EQ(sheet()->previewFontSize(), 22 * 1.6);
  // A factor of 0.5 is below the preview's floor of 0.7, so it shows 15.4.
  sheet()->sizeSlider()->setValue(50);
  EXPECT_DOUBLE_EQ(sheet()->previewFontSize(), 22 * 0.7);
  // Set back to 300 so that the answer can be told from the preview's limit: 3.0 comes out, not
  // 1.6.
  sheet()->sizeSlider()->setValue(300);
  QTest::mouseClick(sheet()->okButton(), Qt::LeftButton);
  const std::optional<TextChoice> choice = testing::run(std::move(answer));
  ASSERT_TRUE(choice.has_value());
  EXPECT_DOUBLE_EQ(choice->size(), 3.0);
}

TEST_F(TextSheet, AColourOutsideTheSwatchesStaysChosenUntilOneIsTapped) {
  // This colour matches no swatch, so none is marked, yet it is still the chosen colour until a
  // tap replaces it.
  auto answer = askForText(w.page(), TextChoice(QStringLiteral("Hi"), 0xFF123456, false, 1.0));
  EXPECT_EQ(sheet()->markedSwatch(), nullptr);
  QTest::mouseClick(sheet()->swatches()[4], Qt::LeftButton);  // yellow
  EXPECT_EQ(sheet()->markedSwatch(), sheet()->swatches()[4]);
  QTest::mouseClick(sheet()->boxSwitch(), Qt::LeftButton);
  // Boxed on yellow: the letters turn black.
  EXPECT_EQ(sheet()->field()->palette().color(QPalette::Text), QColor(Qt::black));
  QTest::mouseClick(sheet()->okButton(), Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(answer)), std::optional<TextChoice>(TextChoice(QStringLiteral("Hi"), 0xFFFDD835, true, 1.0)));
}

// Both ways out drop what was typed. No value at all is distinct from an empty text, which is the
// answer for removing.
TEST_F(TextSheet, CancelAndDismissAnswerNothingAfterChanges) {
  auto cancelled = askForText(w.page(), TextChoice(QStringLiteral("Hi"), 0xFFFFFFFF, false, 1.0));
  QTest::keyClicks(sheet()->field(), QStringLiteral("!!"));
  QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(testing::run(std::move(cancelled)), std::nullopt);
  auto dismissed = askForText(w.page());
  QTest::keyClicks(sheet()->field(), QStringLiteral("typed"));
  QTest::mouseClick(barrierOf(w.top()), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(testing::run(std::move(dismissed)), std::nullopt);
}

}  // namespace
}  // namespace kelvo
