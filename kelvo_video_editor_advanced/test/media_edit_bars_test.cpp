// The bottom bar, the selection bar and the busy card as real widgets.
#include "ui/media_edit_bars.h"

#include "edit_tracks.h"
#include "ink_contrast.h"
#include "kit_window.h"
#include "picture_colours.h"
#include "qt_printers.h"
#include "test_support.h"

#include "controls/value_slider.h"
#include "icon_button.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using kelvo::testing::closeTo;
using kelvo::testing::Ink;
using kelvo::testing::inkOf;
using kelvo::testing::KitWindow;
using kelvo::testing::seenOf;
using kelvo::testing::track;

const char* nameOf(Brightness brightness) { return brightness == Brightness::Dark ? "dark" : "light"; }
Brightness otherThan(Brightness brightness) {
  return brightness == Brightness::Dark ? Brightness::Light : Brightness::Dark;
}

// Opens a test in one theme and leaves the next one in the light theme.
struct InTheme {
  // The ThemeController instance is shared by every test in the process, so the destructor puts
  // light back even when an ASSERT leaves the test early. Declare the guard before the widgets of
  // a test, so that they are gone before the theme changes again.
  explicit InTheme(Brightness brightness) { ThemeController::instance().setBrightness(brightness, false); }
  ~InTheme() { ThemeController::instance().setBrightness(Brightness::Light, false); }
};

// What `label` shows reads as the theme's text on `surface`.
void expectThemeText(const QLabel* label, const QColor& surface) {
  // Pending theme and layout events have to run first, or the pixels read next could still be
  // those of the old theme.
  QApplication::processEvents();
  const Ink ink = inkOf(seenOf(label));
  EXPECT_TRUE(closeTo(ink.background, surface, 4))
      << "background " << ink.background.name().toStdString() << ", the theme's " << surface.name().toStdString();
  // The text gets a far wider tolerance than the flat background, because the smoothed edges of
  // letters blend with the surface behind them.
  EXPECT_TRUE(closeTo(ink.ink, themeOf().scheme.onSurface, 48))
      << "text " << ink.ink.name().toStdString() << ", the theme's " << themeOf().scheme.onSurface.name().toStdString();
  // Measured on the pixels themselves, so a theme whose own text and surface colours lie too close
  // fails here although both checks above pass.
  EXPECT_GE(ink.contrast, 7.0);
}

TEST(MediaEditBottomBar, CropAndTrimWaitForTracksAndNothingWorksWhileBusy) {
  KitWindow w;
  QStringList pressed;
  // Each callback keeps a reference to pressed, which is therefore declared before the bar and
  // outlives it. The pointer what is copied, which is enough for string literals.
  const auto note = [&](const char* what) { return [&pressed, what] { pressed.push_back(QString::fromUtf8(what)); }; };
  MediaEditBottomBar bar({.video = note("video"), .sound = note("sound"), .link = note("link"), .photo = note("photo"),
                          .crop = note("crop"), .trim = note("trim")});
  EditProject project;
  bar.refresh(project, false);
  EXPECT_FALSE(bar.button(QStringLiteral("Crop"))->active());
  EXPECT_FALSE(bar.button(QStringLiteral("Trim"))->active());
  EXPECT_TRUE(bar.button(QStringLiteral("Add photo"))->active());
  // The two inactive buttons are clicked before Link, so the single entry "link" shows both that
  // their clicks were swallowed and that such a click does reach an active button.
  for (const char* caption : {"Trim", "Crop", "Link"}) QTest::mouseClick(bar.button(QString::fromUtf8(caption)), Qt::LeftButton);
  EXPECT_EQ(pressed, QStringList{QStringLiteral("link")});

  // One sound is enough to activate Trim, while Crop still waits for a main video.
  project.audio.push_back(track(TrackKind::audio, 0, 3));
  bar.refresh(project, false);
  EXPECT_TRUE(bar.button(QStringLiteral("Trim"))->active());
  EXPECT_FALSE(bar.button(QStringLiteral("Crop"))->active());
  project.video = track(TrackKind::video, 0, 3);
  // The project now has all that Crop needs, so the busy flag alone holds the click back. The one
  // entry counted below is the earlier "link".
  bar.refresh(project, true);
  QTest::mouseClick(bar.button(QStringLiteral("Crop")), Qt::LeftButton);
  EXPECT_EQ(pressed.size(), 1) << "busy: no button takes a tap";
  bar.refresh(project, false);
  QTest::mouseClick(bar.button(QStringLiteral("Crop")), Qt::LeftButton);
  EXPECT_EQ(pressed.back(), QStringLiteral("crop"));
}

class SelectionBarTest : public ::testing::Test {
 protected:
  // The video starts at 2, which makes 2 the origin of the times shown: the cut {4, 6} reads as 2
  // to 4 seconds on the bar. The overlay list shares the photo object, so a change made through
  // the photo member is a change to the project.
  SelectionBarTest() {
    project.video = track(TrackKind::video, 2, 10);
    sound = project.addVideoSound(*project.video);
    photo = track(TrackKind::video, 3, 3, QStringLiteral("Logo"));
    photo->isStill = true;
    photo->layer = 2;
    project.overlays.push_back(photo);
    project.cuts = {{4, 6}};
  }
  // The bar is built on demand because its constructor already lays out the row for the current
  // selection. A test sets the selection first and then calls this.
  MediaEditSelectionBar& make() {
    bar = std::make_unique<MediaEditSelectionBar>(
        &project, &selection, &view,
        SelectionHooks{.rebuild =
                           [this](const std::function<void()>& step) {
                             // Running the step before counting means that whatever change the bar
                             // put in it is done by the time the click returns.
                             step();
                             ++rebuilds;
                           },
                       .editTrack = [this](TrackRef t) { edited = t; },
                       .removeTrack = [this](TrackRef t) { removed = t; },
                       .volumeChanged = [this](TrackRef, double v) { heard.push_back(v); }});
    return *bar;
  }
  KitWindow w;
  EditProject project;
  TrackRef sound, photo, edited, removed;
  EditSelection selection;
  TimelineView view;
  int rebuilds = 0;
  std::vector<double> heard;
  // Declared last so that it is destroyed first: the bar holds pointers to project, selection and
  // view.
  std::unique_ptr<MediaEditSelectionBar> bar;
};

TEST_F(SelectionBarTest, NothingSelectedIsAThinStrip) {
  make();
  EXPECT_EQ(bar->maximumHeight(), 4);
  EXPECT_EQ(bar->text(), nullptr);
}

TEST_F(SelectionBarTest, ATrimSectionCanBeRemoved) {
  // An index into project.cuts, so 0 picks the one cut there is.
  selection.cut = 0;
  selection.track = photo;  // the trim section wins
  make();
  EXPECT_EQ(bar->text()->text(), QStringLiteral("Trim section 0:02.0 to 0:04.0 is cut out"));
  EXPECT_EQ(bar->removeButton()->toolTip(), QStringLiteral("Remove this trim section"));
  QTest::mouseClick(bar->removeButton(), Qt::LeftButton);
  // The selection has to go along with the cut, since index 0 would point past the end of the now
  // empty list.
  EXPECT_TRUE(project.cuts.empty());
  EXPECT_FALSE(selection.cut);
  EXPECT_EQ(rebuilds, 1);
}

TEST_F(SelectionBarTest, AnOverlayShowsItsLayerAndLength) {
  selection.track = photo;
  make();
  // The row reads layer, name, length. Start and length are both 3 here, so the later change of
  // the length to 4 shows which of the two is printed.
  EXPECT_EQ(bar->text()->text(), QStringLiteral("#2  Logo  ·  0:03.0"));
  EXPECT_EQ(bar->volume(), nullptr);
  IconButton* edit = bar->editButton();
  bar->refresh();
  EXPECT_EQ(bar->editButton(), edit) << "a rebuild that changes nothing keeps the controls (a press survives playback)";
  photo->length = 4;
  bar->refresh();
  EXPECT_EQ(bar->text()->text(), QStringLiteral("#2  Logo  ·  0:04.0"));
  QTest::mouseClick(bar->editButton(), Qt::LeftButton);
  // TrackRef is a shared pointer, so this compares identity: the hook got the selected track
  // itself, not an equal copy.
  EXPECT_EQ(edited, photo);
  QTest::mouseClick(bar->removeButton(), Qt::LeftButton);
  EXPECT_EQ(removed, photo);
}

TEST_F(SelectionBarTest, ALinkedSoundHasVolumeAndSeparate) {
  selection.track = sound;
  make();
  EXPECT_EQ(bar->text()->text(), QStringLiteral("Sound of Beach  ·  0:10.0"));
  ASSERT_NE(bar->volume(), nullptr);
  EXPECT_EQ(bar->volume()->labelText(), QStringLiteral("100%"));
  QSlider* slider = bar->volume()->slider();
  // Calling setValue does not emit sliderPressed, so the test emits it to stand for the start of a
  // drag.
  emit slider->sliderPressed();
  EXPECT_TRUE(view.dragging);
  // The position is not a percentage: 60 stands for a volume of 1.5. One move must reach the
  // volumeChanged hook exactly once.
  slider->setValue(60);  // 1.5
  EXPECT_DOUBLE_EQ(sound->volume, 1.5);
  EXPECT_EQ(heard, std::vector<double>{1.5});
  EXPECT_EQ(bar->volume()->slider(), slider) << "the slider lives on through the drag";
  emit slider->sliderReleased();
  EXPECT_FALSE(view.dragging);

  // A key step, and a change made elsewhere, move the same slider: it is
  // not built anew under the pointer or the keyboard focus.
  const QPointer<QSlider> kept(slider);
  QTest::keyClick(slider, Qt::Key_Left);
  QCoreApplication::processEvents();
  EXPECT_LT(sound->volume, 1.5);
  // Written straight into the track, past the slider, so the bar learns of it through refresh.
  sound->volume = 0;
  bar->refresh();
  QCoreApplication::processEvents();
  // The QPointer turns null if the slider is destroyed. The address check below would not be
  // enough alone, as a new slider could land at the same address.
  ASSERT_FALSE(kept.isNull());
  EXPECT_EQ(bar->volume()->slider(), slider);
  EXPECT_EQ(bar->volume()->labelText(), QStringLiteral("0%"));

  ASSERT_NE(bar->separateButton(), nullptr);
  // The click both unlinks the sound and drops the button, without a refresh from the test.
  QTest::mouseClick(bar->separateButton(), Qt::LeftButton);
  EXPECT_FALSE(sound->linked);
  EXPECT_EQ(bar->separateButton(), nullptr);
}

// The row of a selected track takes the theme it is built in and every
// theme the user switches to after, both ways, without being built anew.
TEST_F(SelectionBarTest, TheSelectedTrackRowFollowsASwitchOfTheTheme) {
  for (const Brightness built : {Brightness::Light, Brightness::Dark}) {
    SCOPED_TRACE(std::string("built in ") + nameOf(built));
    const InTheme theme(built);
    selection.track = project.video;
    make();
    // The bar is made without a parent, and setParent hides a widget, so show has to come after
    // it.
    bar->setParent(w.page());
    bar->setGeometry(0, 0, 600, 48);
    bar->show();
    const QLabel* text = bar->text();
    ASSERT_NE(text, nullptr);
    // A function rather than a stored colour, because the scheme has to be read again after each
    // switch.
    const auto rowColour = [] { return themeOf().scheme.surfaceContainerLow; };
    expectThemeText(text, rowColour());
    for (const Brightness now : {otherThan(built), built}) {
      SCOPED_TRACE(std::string("switched to ") + nameOf(now));
      ThemeController::instance().setBrightness(now, false);
      expectThemeText(text, rowColour());
      EXPECT_EQ(bar->text(), text) << "the row was not built anew";
    }
    // The strip is already in place when the theme changes, so it has to follow the switch without
    // a further refresh.
    selection.track = nullptr;
    bar->refresh();
    ThemeController::instance().setBrightness(otherThan(built), false);
    QApplication::processEvents();
    EXPECT_EQ(bar->palette().color(QPalette::Window), w.page()->palette().color(QPalette::Window))
        << "with nothing selected the thin strip takes the page's colour";
    // The window lives on through both rounds, so the bar is destroyed here, which also takes it
    // off the page, before the guard resets the theme and the next round builds another.
    bar.reset();
  }
}

// The busy card is made once with the page: after a switch of the theme
// it shows the new theme, on the export that was running and on the next.
TEST(MediaEditBusyCard, FollowsASwitchOfTheThemeOnEveryShowing) {
  for (const Brightness built : {Brightness::Light, Brightness::Dark}) {
    SCOPED_TRACE(std::string("built in ") + nameOf(built));
    const InTheme theme(built);
    KitWindow w;
    MediaEditBusyCard card(w.page());
    card.showBusy(QStringLiteral("Making the video…"), 0, [] {});
    expectThemeText(card.text(), themeOf().scheme.surface);
    ThemeController::instance().setBrightness(otherThan(built), false);
    expectThemeText(card.text(), themeOf().scheme.surface);
    // Hiding and showing again uses the same card, as a second export on one page does.
    card.hide();
    card.showBusy(QStringLiteral("Making the video…"), 0, [] {});
    expectThemeText(card.text(), themeOf().scheme.surface);
  }
}

TEST(MediaEditBusyCard, CoversThePageAndOffersStopWhenAsked) {
  KitWindow w;
  QWidget* page = w.page();
  auto* under = new QPushButton(QStringLiteral("Under"), page);
  under->setGeometry(0, 0, page->width(), page->height());
  under->show();
  // Made after the button and the window, the card on the stack is destroyed before its parent
  // page, which therefore does not delete it a second time.
  MediaEditBusyCard card(page);
  EXPECT_TRUE(card.isHidden());
  // No progress value makes the bar's maximum 0, which QProgressBar draws as a moving busy
  // indicator, and no callback hides Stop.
  card.showBusy(QStringLiteral("Reading clip.mp4…"), std::nullopt);
  EXPECT_EQ(card.geometry(), page->rect());
  EXPECT_EQ(card.bar()->maximum(), 0) << "indeterminate";
  EXPECT_TRUE(card.stopButton()->isHidden());
  EXPECT_NE(page->childAt(5, 5), under) << "the card takes every pointer event";

  int stops = 0;
  // Called on a card that is still visible, this switches it from indeterminate to measured
  // progress and brings in the Stop button.
  card.showBusy(QStringLiteral("Making the video…"), 0, [&] { ++stops; });
  card.setProgress(0.5);
  // The bar counts in thousandths, so the fraction 0.5 becomes 500.
  EXPECT_EQ(card.bar()->value(), 500);
  EXPECT_EQ(card.text()->text(), QStringLiteral("Making the video…"));
  QTest::mouseClick(card.stopButton(), Qt::LeftButton);
  EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace kelvo
