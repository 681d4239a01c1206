// The camera settings screen offscreen over real settings on a temporary
// preferences store.
#include "ui/camera_settings_page.h"

#include "services/burst_settings.h"
#include "services/camera_settings.h"
#include "ui/burst_archives_page.h"
#include "ui/camera_settings_texts.h"
#include "ui/settings_card_hooks.h"
#include "ui/settings_rows.h"

#include "cards/fold_card.h"
#include "cards/help_switch.h"
#include "cards/step_slider.h"
#include "controls/colour_swatch.h"
#include "controls/value_slider.h"
#include "dialogs/menu_sheet.h"
#include "ink_contrast.h"
#include "kit_window.h"
#include "permissions_card.h"
#include "preferences.h"
#include "switch_button.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QDir>
#include <QPointer>
#include <QSlider>

#include <memory>

namespace kelvo {
namespace {

using kelvo::testing::KitWindow;
using kelvo::testing::run;
using kelvo::testing::waitUntil;

// In the order the cards appear on the screen. The same ids, after "kelvo.fold.", are the keys of
// the remembered open states.
const QStringList kFiveCards{"camera.settings.interface", "camera.settings.dual", "camera.settings.face_filters",
                             "camera.settings.after_a_photo", "camera.settings.photo_burst"};

// Holds a real store and the settings over it. A test writes stored values and sets hooks first,
// then calls open(), which builds the settings and the screen from that state. Changes to the
// screen may arrive later through the event loop, so tests wait for them.
class CameraSettingsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<Preferences>(QDir(scratch_.path()).filePath(QStringLiteral("preferences.json")));
    // Every card open, so its rows are on screen.
    for (const QString& id : kFiveCards) run(store_->setBool(QStringLiteral("kelvo.fold.") + id, true));
    // The fold states live outside the fixture, so they are bound to this test's store and loaded
    // after the values are written.
    KelvoFolds::resetForTesting(store_.get());
    run(KelvoFolds::load());
  }

  void TearDown() override {
    // The screen goes first, while the settings it refers to are still there. The card builders
    // are global and would otherwise add cards in later tests, and the folds must let go of the
    // store before it is destroyed.
    window_.reset();
    permissionsCardBuilder = {};
    transcriberCardBuilder = {};
    KelvoFolds::resetForTesting(nullptr);
  }

  // Opens the screen over settings loaded from the store as it is now.
  CameraSettingsPage* open() {
    // A test that opens the screen twice has to reset window_ in between. These assignments
    // destroy the old settings, and the previous page was given references to them.
    settings_ = std::make_unique<CameraSettings>(*store_);
    run(settings_->load());
    burst_ = std::make_unique<BurstSettings>(*store_);
    window_ = std::make_unique<KitWindow>([this] { return new CameraSettingsPage(*settings_, *burst_); },
                                          QSize(700, 2400));
    auto* page = static_cast<CameraSettingsPage*>(window_->page());
    // The Dual video card has its answer.
    EXPECT_TRUE(waitUntil([page] { return page->dualSupported().has_value(); }));
    // Lets changes queued by the answer reach the widgets before the test looks at them.
    QCoreApplication::processEvents();
    return page;
  }

  // A widget of the list as shown now, by its accessible name.
  template <class T>
  static T* find(CameraSettingsPage* page, const QString& name) {
    // Searches anew on every call, because rows come and go with the settings. Tests therefore
    // look a widget up again after a change instead of keeping its pointer. The result is null if
    // no row has the name.
    for (QWidget* item : page->items()) {
      for (T* widget : item->findChildren<T*>()) {
        if (widget->accessibleName() == name) return widget;
      }
    }
    return nullptr;
  }

  // The order matters: members are destroyed from the last to the first, so the window goes before
  // the settings, the settings before the store, and the store before its folder.
  kelvo::testing::ScratchFolder scratch_;
  std::unique_ptr<Preferences> store_;
  std::unique_ptr<CameraSettings> settings_;
  std::unique_ptr<BurstSettings> burst_;
  std::unique_ptr<KitWindow> window_;
};

TEST_F(CameraSettingsPageTest, WithoutHooksShowsFiveCardsWithTheDefaultSummaries) {
  CameraSettingsPage* page = open();
  EXPECT_EQ(QStringList(page->cardIds().begin(), page->cardIds().end()), kFiveCards);
  // Without hooks the list holds the cards alone, with no empty places for the two that are
  // missing.
  EXPECT_EQ(page->items().size(), 5u);
  EXPECT_EQ(page->summary("camera.settings.interface"), "Simple · Tan frame · electric eye on");
  EXPECT_EQ(page->summary("camera.settings.dual"), "Not supported on this phone");
  EXPECT_EQ(page->summary("camera.settings.face_filters"), "Off");
  EXPECT_EQ(page->summary("camera.settings.after_a_photo"), "Save and Take Another");
  EXPECT_EQ(page->summary("camera.settings.photo_burst"), "10 photos");
  // The remembered open state decides.
  for (KelvoFoldCard* card : page->cards()) EXPECT_TRUE(card->isOpen());
}

// Opened in one theme and switched to the other while shown, every text
// of the screen (its bar's "Camera settings", the cards' titles, rows and
// summaries) is drawn in the new theme's colours and reads.
TEST_F(CameraSettingsPageTest, ASwitchOfTheThemeWhileShownLeavesEveryTextReadable) {
  // Puts the light theme back even if a check throws or ends the test early, as the controller is
  // shared by the whole program.
  struct Reset {
    ~Reset() { ThemeController::instance().setBrightness(Brightness::Light, false); }
  } reset;
  // Both directions are tried, since a colour fixed at creation could be readable in one theme by
  // chance and vanish in the other.
  for (Brightness opened : {Brightness::Light, Brightness::Dark}) {
    ThemeController::instance().setBrightness(opened, false);
    open();
    const Brightness other = opened == Brightness::Light ? Brightness::Dark : Brightness::Light;
    ThemeController::instance().setBrightness(other, false);
    QCoreApplication::processEvents();
    int read = 0;
    // Collects the texts whose contrast is below 3.0 and counts those examined.
    const QStringList faint = kelvo::testing::faintTexts(&window_->root, 3.0, &read);
    // Guards against an empty pass: had no text been examined, the list of faint ones would be
    // empty too.
    EXPECT_GT(read, 20);
    EXPECT_TRUE(faint.isEmpty()) << (other == Brightness::Dark ? "dark:\n" : "light:\n")
                                 << faint.join(QLatin1Char('\n')).toStdString();
    // Must come before the next open(), which replaces the settings this page uses.
    window_.reset();
  }
}

// Every card closed, at the widths a window has: each header shows its
// title on one line with its summary straight under it, every header as
// high as the others. In a window narrow enough that the longest title
// cannot stand on one line, that title takes exactly two lines, and its
// header grows by the second line alone.
TEST_F(CameraSettingsPageTest, EveryClosedCardsSummarySitsStraightUnderItsTitleAtEveryWidth) {
  // SetUp stored and loaded every card as open, so writing the new values is not enough: the folds
  // have to be reset and loaded again before the screen is built.
  for (const QString& id : kFiveCards) run(store_->setBool(QStringLiteral("kelvo.fold.") + id, false));
  KelvoFolds::resetForTesting(store_.get());
  run(KelvoFolds::load());
  CameraSettingsPage* page = open();
  ASSERT_EQ(page->cards().size(), 5u);
  // Tells whether the layout has caught up with a new width: no card is wider than the window and
  // each summary lies directly under its title. QRect's bottom() is the last row inside, so a
  // title at y 10 with height 20 has its bottom at 29 and the summary belongs at 30.
  const auto settled = [&](int width) {
    for (KelvoFoldCard* card : page->cards()) {
      const QLabel* title = card->panel()->titleLabel();
      const QWidget* summary = card->panel()->summaryLine();
      if (!summary || card->width() > width) return false;
      // The header's height follows its title's lines.
      if (summary->y() != title->geometry().bottom() + 1) return false;
    }
    return true;
  };
  const auto resizeTo = [&](int width) {
    // The navigator is resized along with the root, so the page gets the new width too.
    window_->root.resize(width, 2400);
    window_->navigator->resize(window_->root.size());
  };
  // Taken from the first card at the first width. Every later one-line header, at any width, is
  // compared with it.
  int oneLineHeader = 0;
  int roomAt700 = 0;
  // Goes down and then up again, so a header that failed to shrink back or kept an old height
  // would show.
  for (const int width : {1280, 700, 1600}) {
    SCOPED_TRACE(width);
    resizeTo(width);
    // Layout work is spread over several events, so the test waits for the result instead of a
    // fixed number of passes.
    ASSERT_TRUE(waitUntil([&] { return settled(width); }, std::chrono::seconds(30)));
    QCoreApplication::processEvents();
    for (KelvoFoldCard* card : page->cards()) {
      const QLabel* title = card->panel()->titleLabel();
      SCOPED_TRACE(title->text().toStdString());
      EXPECT_LT(title->height(), 2 * title->fontMetrics().height()) << "one line";
      EXPECT_EQ(card->panel()->summaryLine()->y(), title->geometry().bottom() + 1);
      if (oneLineHeader == 0) oneLineHeader = card->panel()->header()->height();
      EXPECT_EQ(card->panel()->header()->height(), oneLineHeader);
    }
    // The width the title gets at 700. What is left of the 700 is taken by margins and the other
    // parts of the header, and is used below to work out a narrow window.
    if (width == 700) roomAt700 = page->cards()[2]->panel()->titleLabel()->width();
  }
  // Narrow enough that "Experimental face filters" breaks, wide enough
  // that it needs no third line.
  KelvoFoldCard* faces = page->cards()[2];
  // Confirms that index 2 is the card with the text the widths are worked out for.
  ASSERT_EQ(faces->panel()->titleLabel()->text(), QStringLiteral("Experimental face filters"));
  const QLabel* title = faces->panel()->titleLabel();
  const int wide = title->fontMetrics().horizontalAdvance(title->text());
  const int oneLine = title->height();
  // Leaves the title two thirds of its one-line width. With 500 of room at 700 and a text 240
  // wide, the surroundings take 200 and the title should get 160, so the window is 700 - (500 -
  // 160) = 360.
  const int narrow = 700 - (roomAt700 - wide * 2 / 3);
  resizeTo(narrow);
  // The height is part of the condition because the old one-line layout could satisfy settled()
  // before the title has wrapped.
  ASSERT_TRUE(waitUntil([&] { return settled(narrow) && title->height() > oneLine; }, std::chrono::seconds(30)))
      << title->width() << " wide for a title of " << wide;
  QCoreApplication::processEvents();
  // Between half and all of the text's width, one line is too short; these two checks prove that
  // the window really came out in that range.
  ASSERT_LT(title->width(), wide);
  EXPECT_GT(title->width(), wide / 2);
  // Measures two lines with a forced break, in a rectangle wide enough that no further break is
  // added.
  const int twoLines = title->fontMetrics().boundingRect(QRect(0, 0, wide, 1000), Qt::TextWordWrap,
                                                         QStringLiteral("Experimental\nface")).height();
  // Two lines: no third, and no blank band under the second.
  EXPECT_GE(title->height(), twoLines);
  // Half a line of slack allows for rounding and spacing, but not for a third line.
  EXPECT_LT(title->height(), twoLines + title->fontMetrics().height() / 2);
  // The header may grow by exactly what the title gained; anything more would be stray space.
  EXPECT_EQ(faces->panel()->header()->height(), oneLineHeader + title->height() - oneLine);
  EXPECT_EQ(faces->panel()->summaryLine()->y(), title->geometry().bottom() + 1);
  // The other titles are shorter and must keep their one-line height in the same narrow window.
  for (KelvoFoldCard* card : page->cards()) {
    if (card == faces) continue;
    EXPECT_EQ(card->panel()->header()->height(), oneLineHeader) << card->panel()->titleLabel()->text().toStdString();
  }
}

TEST_F(CameraSettingsPageTest, EveryRowsTextStartsRightAfterItsIcon) {
  CameraSettingsPage* page = open();
  QCoreApplication::processEvents();
  int rows = 0;
  // Finds the icons by object name over the whole page, whichever card or kind of row they belong
  // to.
  for (QLabel* icon : page->findChildren<QLabel*>(QStringLiteral("rowIcon"))) {
    if (!icon->isVisibleTo(page)) continue;
    auto* row = icon->parentWidget();
    // The next thing in the row after a leading icon is the title column.
    QWidget* next = nullptr;
    // Picks the nearest visible sibling to the right of the icon: the smallest x that is still
    // greater than the icon's. Creation order does not matter.
    for (QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child != icon && child->isVisibleTo(page) && child->x() > icon->x() && (!next || child->x() < next->x()))
        next = child;
    }
    // An icon with nothing after it, or followed by something that holds no label, is not a
    // leading icon and is left out.
    if (!next || !next->findChild<QLabel*>()) continue;
    ++rows;
    EXPECT_EQ(icon->width(), 24) << icon->text().toStdString();
    // The gap runs from the icon's right edge to the title column. An icon at x 16 with width 24
    // ends at 40, so the text may start at 52 at the latest.
    EXPECT_LE(next->x() - (icon->x() + icon->width()), 12) << icon->text().toStdString();
  }
  // Without this the test would pass if no icon were found or all were skipped.
  EXPECT_GT(rows, 0);
}

TEST_F(CameraSettingsPageTest, TheHookedCardsTakeTheirPlacesAndTheEmptyPermissionsCardLeavesAGapOf20) {
  // Both builders must be set before open(), as the page asks them for their cards when it builds
  // its list.
  permissionsCardBuilder = [](QWidget*) {
    return new KelvoPermissionsCard(QStringLiteral("camera.settings.permissions"),
                                    {{KelvoAccess::camera, QStringLiteral("Taking photos and videos.")}});
  };
  // A plain widget with a name is enough, since just its place and margins are checked.
  transcriberCardBuilder = [](QWidget*) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("transcriber"));
    return card;
  };
  CameraSettingsPage* page = open();
  const std::vector<QWidget*> items = page->items();
  // The five built-in cards and the two from the hooks.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_NE(items[0]->findChild<KelvoPermissionsCard*>(), nullptr);
  // The permissions card has nothing to show here, yet its item keeps a height of 20, which is the
  // space above the first visible card.
  EXPECT_EQ(items[0]->height(), 20);
  EXPECT_NE(items[3]->findChild<QWidget*>(QStringLiteral("transcriber")), nullptr);
  EXPECT_EQ(items[3]->layout()->contentsMargins(), QMargins(12, 8, 12, 4));
  // The Interface card is the first visible one, 20 from the top.
  EXPECT_NE(items[1]->findChild<KelvoFoldCard*>(), nullptr);
  EXPECT_EQ(items[1]->y(), 20);
}

TEST_F(CameraSettingsPageTest, StoredFrameColoursSelectTheirSwatchAndNameTheSummary) {
  struct Case {
    std::uint32_t stored;
    const char* selected;
    const char* named;
  };
  // The first value is in the table of named colours and the second is not, so it has to be shown
  // as custom.
  for (const Case& c : {Case{0xFF43A047, "Green", "Green"}, Case{0xFF123456, "Custom…", "Custom"}}) {
    SCOPED_TRACE(c.named);
    // The colour has its top bit set, so it is stored as a 64-bit integer to stay positive.
    run(store_->setInt(QStringLiteral("camera.frameColour"), std::int64_t(c.stored)));
    CameraSettingsPage* page = open();
    EXPECT_EQ(page->summary("camera.settings.interface"),
              QStringLiteral("Simple · %1 frame · electric eye on").arg(QString::fromUtf8(c.named)));
    // Goes through all the named swatches, so a second one selected by mistake is caught. For the
    // custom colour none of them may be selected.
    for (const FrameColourName& named : kFrameColours) {
      auto* swatch = find<KelvoColourSwatch>(page, QString::fromLatin1(named.name));
      ASSERT_NE(swatch, nullptr);
      EXPECT_EQ(swatch->selected(), QString::fromLatin1(named.name) == QString::fromUtf8(c.selected));
    }
    // The swatch is labelled with an ellipsis and the summary is not, hence two columns in the
    // table. Comparing with a std::string compares the text and not the pointers.
    EXPECT_EQ(find<KelvoColourSwatch>(page, QStringLiteral("Custom…"))->selected(), c.named == std::string("Custom"));
    // The next round builds new settings, so this page has to go first.
    window_.reset();
  }
}

TEST_F(CameraSettingsPageTest, PickingTanRemovesTheStoredColourAndResetFollowsTransparency) {
  run(store_->setInt(QStringLiteral("camera.frameColour"), 0xFF43A047));
  CameraSettingsPage* page = open();
  // A stored colour is reason enough for the reset row to be enabled.
  ASSERT_TRUE(find<SettingsTapRow>(page, QStringLiteral("Reset to tan"))->isEnabled());

  find<KelvoColourSwatch>(page, QStringLiteral("Tan"))->click();
  ASSERT_TRUE(waitUntil([&] { return !settings_->frameColour().has_value(); }));
  run(store_->flush());
  // Tan is kept as the absence of a value: the key is removed from the store, not overwritten with
  // the tan colour.
  ASSERT_TRUE(waitUntil([&] { return !store_->containsKey(QStringLiteral("camera.frameColour")); }));
  ASSERT_TRUE(waitUntil([&] { return !find<SettingsTapRow>(page, QStringLiteral("Reset to tan"))->isEnabled(); }));

  // The frame is tan again, so the transparency alone must bring the reset row back.
  settings_->setFrameTransparency(30);
  ASSERT_TRUE(waitUntil([&] { return find<SettingsTapRow>(page, QStringLiteral("Reset to tan"))->isEnabled(); }));
  find<SettingsTapRow>(page, QStringLiteral("Reset to tan"))->click();
  // Resetting clears the transparency as well as the colour, and does so within the click.
  EXPECT_EQ(settings_->frameTransparency(), 0);
  EXPECT_FALSE(settings_->frameColour().has_value());
}

TEST_F(CameraSettingsPageTest, TheCustomSwatchTurnsTheHueSliderOnAndOffWithoutChangingTheColour) {
  CameraSettingsPage* page = open();
  EXPECT_EQ(page->hueSlider(), nullptr);
  // Opens the slider without picking anything, so the swatch shows as selected while the setting
  // still has no colour.
  find<KelvoColourSwatch>(page, QStringLiteral("Custom…"))->click();
  ASSERT_TRUE(waitUntil([&] { return page->hueSlider() != nullptr; }));
  EXPECT_TRUE(find<KelvoColourSwatch>(page, QStringLiteral("Custom…"))->selected());
  EXPECT_FALSE(find<KelvoColourSwatch>(page, QStringLiteral("Tan"))->selected());
  EXPECT_FALSE(settings_->frameColour().has_value());

  // Moving the hue picks that hue at saturation 0.6 and value 0.95.
  page->hueSlider()->slider()->setValue(120);
  ASSERT_TRUE(waitUntil([&] { return settings_->frameColour().has_value(); }));
  // Compared with the shared helper, so the test holds the slider and hueColour to the same
  // result.
  EXPECT_EQ(*settings_->frameColour(), hueColour(120).rgba());
  ASSERT_TRUE(waitUntil([&] { return page->summary("camera.settings.interface").contains("Custom frame"); }));

  // A second click takes the slider away again.
  find<KelvoColourSwatch>(page, QStringLiteral("Custom…"))->click();
  ASSERT_TRUE(waitUntil([&] { return page->hueSlider() == nullptr; }));
}

TEST_F(CameraSettingsPageTest, TransparencyTextsAndSummary) {
  CameraSettingsPage* page = open();
  ASSERT_NE(page->transparencyRow(), nullptr);
  EXPECT_EQ(page->transparencyRow()->valueText(), "Solid");
  // With true the text follows the slider's step, 9 × 10 = 90, and the percentage passed last is
  // ignored. With false the step is ignored and the stored 40 is shown.
  EXPECT_EQ(transparencyText(9, true, 0), "90% see-through");
  EXPECT_EQ(transparencyText(9, false, 40), "40% see-through");

  // What Save at the last step does.
  settings_->setFrameTransparency(9 * 10);
  // Setting the value in the settings object, not through the row, shows that the page follows its
  // settings.
  ASSERT_TRUE(waitUntil([&] {
    return page->summary("camera.settings.interface") == "Simple · Tan frame, 90% see-through · electric eye on";
  }));
  EXPECT_EQ(page->transparencyRow()->valueText(), "90% see-through");
}

TEST_F(CameraSettingsPageTest, TheSecondIconRowsShowOnlyForTheLegacyStyle) {
  CameraSettingsPage* page = open();
  EXPECT_EQ(find<QWidget>(page, QStringLiteral("Second icon by")), nullptr);
  // The style is set within the click; the two extra rows and the summary follow later and are
  // waited for.
  find<SettingsRadioRow>(page, QStringLiteral("Legacy"))->click();
  EXPECT_EQ(settings_->interfaceStyle(), CameraInterfaceStyle::legacy);
  ASSERT_TRUE(waitUntil([&] { return find<QWidget>(page, QStringLiteral("Second icon by")) != nullptr; }));
  EXPECT_EQ(page->summary("camera.settings.interface"), "Legacy (long hold) · Tan frame · electric eye on");
  // Looked up again, because the list has changed since the click.
  EXPECT_TRUE(find<SettingsRadioRow>(page, QStringLiteral("Legacy"))->selected());

  // This row exists for the legacy style alone, so the test can use it just after the rows have
  // appeared.
  find<SettingsRadioRow>(page, QStringLiteral("Double tap"))->click();
  ASSERT_TRUE(waitUntil([&] {
    return page->summary("camera.settings.interface") == "Legacy (double tap) · Tan frame · electric eye on";
  }));
  find<SettingsRadioRow>(page, QStringLiteral("Kelvo Circle Menu"))->click();
  // Leaving the legacy style removes the rows again, and the summary drops the part in brackets.
  ASSERT_TRUE(waitUntil([&] { return find<QWidget>(page, QStringLiteral("Second icon by")) == nullptr; }));
  EXPECT_EQ(page->summary("camera.settings.interface"), "Kelvo Circle Menu · Tan frame · electric eye on");
}

TEST_F(CameraSettingsPageTest, DualVideoSettlesOnNotSupportedAndTurnsAStoredOnOff) {
  // Stored as on before the screen opens, as if the choice had been made where dual video worked.
  run(store_->setBool(QStringLiteral("camera.dualVideo"), true));
  CameraSettingsPage* page = open();
  // The answer is optional, so this checks that it has arrived and that it is no; an empty one
  // would not equal false.
  EXPECT_EQ(page->dualSupported(), false);
  // The page itself turns the stored setting off once the answer is no.
  ASSERT_TRUE(waitUntil([&] { return !settings_->dualVideo(); }));
  auto* row = find<KelvoHelpSwitch>(page, QStringLiteral("Enable dual video mode"));
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->switchButton()->isChecked());
  EXPECT_FALSE(row->switchButton()->isEnabled());
  EXPECT_EQ(page->summary("camera.settings.dual"), "Not supported on this phone");
}

TEST_F(CameraSettingsPageTest, SwitchRowsChangeTheirSettings) {
  CameraSettingsPage* page = open();
  // The setting changes within the click and is checked at once. The summary is redrawn later, so
  // it needs a wait.
  find<SettingsSwitchRow>(page, QStringLiteral("Face filters"))->click();
  EXPECT_TRUE(settings_->faceFilters());
  ASSERT_TRUE(waitUntil([&] { return page->summary("camera.settings.face_filters") == "On"; }));
  // This switch starts as on, so one click turns it off; the same goes for the electric eye below.
  find<SettingsSwitchRow>(page, QStringLiteral("Always ask before discarding"))->click();
  EXPECT_FALSE(settings_->confirmDiscard());
  find<SettingsSwitchRow>(page, QStringLiteral("Show electric eye"))->click();
  EXPECT_FALSE(settings_->showElectricEye());
  ASSERT_TRUE(waitUntil([&] { return page->summary("camera.settings.interface").endsWith("electric eye off"); }));
}

TEST_F(CameraSettingsPageTest, TheAfterPhotoSheetListsEveryChoiceAndSetsTheOneTapped) {
  CameraSettingsPage* page = open();
  find<SettingsTapRow>(page, QStringLiteral("Auto action after photo"))->click();
  KelvoMenuSheet* sheet = nullptr;
  // The lambda stores what it finds, so sheet is valid once the wait succeeds.
  ASSERT_TRUE(waitUntil([&] { return (sheet = window_->root.findChild<KelvoMenuSheet*>()) != nullptr; }));
  ASSERT_EQ(sheet->tiles().size(), 6u);
  // The last of the six choices is to ask every time.
  sheet->tiles()[5]->click();
  ASSERT_TRUE(waitUntil([&] { return settings_->afterPhoto() == AfterPhoto::ask; }));
  ASSERT_TRUE(waitUntil([&] { return page->summary("camera.settings.after_a_photo") == "Always Ask"; }));
}

TEST_F(CameraSettingsPageTest, BurstRowsActAndKeptBurstsOpensTheArchives) {
  CameraSettingsPage* page = open();
  find<SettingsSwitchRow>(page, QStringLiteral("Rounds"))->click();
  // Waited for, unlike the camera switches, whose settings are checked straight after the click.
  ASSERT_TRUE(waitUntil([&] { return burst_->rounds(); }));
  EXPECT_EQ(store_->getBool(QStringLiteral("camera.burst.rounds")), true);
  // The row must show the new value as well, not just the settings and the store.
  ASSERT_TRUE(waitUntil([&] { return find<SettingsSwitchRow>(page, QStringLiteral("Rounds"))->value(); }));

  find<SettingsTapRow>(page, QStringLiteral("Photos in a burst"))->click();
  KelvoMenuSheet* sheet = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (sheet = window_->root.findChild<KelvoMenuSheet*>()) != nullptr; }));
  ASSERT_EQ(sheet->tiles().size(), 6u);
  // The last tile is the burst without a fixed number of photos.
  sheet->tiles()[5]->click();
  ASSERT_TRUE(waitUntil([&] { return page->summary("camera.settings.photo_burst") == "Until I stop it"; }));
  EXPECT_EQ(store_->getString(QStringLiteral("camera.burst.photos")), "untilStopped");
  // The sheet may be deleted while it closes, and the guarded pointer then turns null. Waiting for
  // either case keeps the sheet from covering the screen for the next click.
  QPointer<KelvoMenuSheet> closing(sheet);
  ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));

  find<SettingsTapRow>(page, QStringLiteral("Kept bursts"))->click();
  // The archives open as a second page on top of the settings.
  ASSERT_TRUE(waitUntil([&] { return window_->depth() == 2u; }));
  EXPECT_NE(dynamic_cast<BurstArchivesPage*>(window_->top()), nullptr);
}

TEST(CameraSettingsTexts, InterfaceSummaryParts) {
  // The second icon is passed here too but left out of the text, because it matters for the legacy
  // style alone. A transparency of 0 is also left out.
  EXPECT_EQ(interfaceSummary({CameraInterfaceStyle::simple, CameraSecondIcon::doubleTap, std::nullopt, 0, true}),
            "Simple · Tan frame · electric eye on");
  EXPECT_EQ(interfaceSummary({CameraInterfaceStyle::legacy, CameraSecondIcon::doubleTap, 0xFF1A237E, 90, false}),
            "Legacy (double tap) · Navy frame, 90% see-through · electric eye off");
  EXPECT_EQ(frameColourName(kTanArgb), "Tan");
  // One off from the green in the table: names are given for exact matches, not for the nearest
  // colour.
  EXPECT_FALSE(frameColourName(0xFF43A048).has_value());
  // While support is still unknown, the summary shows the stored choice instead of claiming that
  // the phone cannot do it.
  EXPECT_EQ(dualSummary(std::nullopt, true), "On");
  EXPECT_EQ(dualSummary(true, false), "Off");
}

}  // namespace
}  // namespace kelvo
