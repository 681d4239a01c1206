// The tray, the make-up sheet and the faces page with real widgets offscreen.
#include "face_picture.h"
#include "ui/face_filter_tray.h"
#include "ui/faces_page.h"
#include "ui/makeup_sheet.h"

#include "controls/chips.h"
#include "messages/notification_bar.h"
#include "navigator.h"
#include "overlay_host.h"
#include "test_support.h"
#include "banner_log.h"

#include <QAccessible>
#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using F = FaceFilter;
using testing::run;
using testing::waitUntil;

// Fixes the lip colour and strength so that the tests differ only in their filters.
FaceLook lookOf(std::vector<F> filters) { return FaceLook(std::move(filters), QColor::fromRgba(0xFFC2185B), 0.6); }

// Labels in the tray's own order, including None and Adjust, which are buttons like the filters.
QStringList labels(const FaceFilterTray& tray) {
  QStringList shown;
  for (const FaceFilterButton* button : tray.buttons()) shown << button->label();
  return shown;
}

// Gives null when no button has the label. The click helpers below use the result directly, so
// they may only name labels the tray is showing.
FaceFilterButton* button(const FaceFilterTray& tray, const QString& label) {
  for (FaceFilterButton* b : tray.buttons())
    if (b->label() == label) return b;
  return nullptr;
}

TEST(FaceFilterTray, UngroupedShowsEveryFilterAndAdjustWithMakeup) {
  std::optional<FaceLook> reported;
  FaceFilterTray tray(FaceLook(), [&](FaceLook look) { reported = look; });
  tray.show();
  QStringList expected{"None"};
  for (F filter : faceFilters::all()) expected << faceFilters::label(filter);
  EXPECT_EQ(labels(tray), expected);
  EXPECT_TRUE(button(tray, "None")->selected());
  EXPECT_TRUE(tray.chips().empty());

  QTest::mouseClick(button(tray, "Blush"), Qt::LeftButton);
  ASSERT_TRUE(reported);
  EXPECT_EQ(reported->filters(), std::vector<F>{F::blush});
  EXPECT_FALSE(button(tray, "Blush")->selected()) << "the tray shows only what its owner hands it";
  // Plays the owner's part: the tray reports a wanted look through the callback and changes its
  // selection only once that look is handed back.
  tray.setLook(*reported);
  EXPECT_TRUE(button(tray, "Blush")->selected());
  EXPECT_FALSE(button(tray, "None")->selected());
  // Adjust was absent from the empty look's list above and joins at the end once a make-up filter
  // such as blush is on.
  ASSERT_EQ(labels(tray).back(), "Adjust");
  EXPECT_FALSE(button(tray, "Adjust")->selected());
  // The circle grows to 64 over its animation.
  EXPECT_TRUE(waitUntil([&] { return button(tray, "Blush")->diameter() == 64; }));

  QTest::mouseClick(button(tray, "None"), Qt::LeftButton);
  EXPECT_TRUE(reported->isNone());
}

TEST(FaceFilterTray, GroupedStartsOnTheFirstFiltersGroup) {
  // Crown comes first in the look, so the tray opens on hats although blush belongs to make-up.
  // The exact list below also shows that Adjust stays away from the hats group even while blush is
  // on.
  FaceFilterTray tray(lookOf({F::crown, F::blush}), [](FaceLook) {}, true, true);
  tray.show();
  EXPECT_EQ(tray.group(), FaceFilterGroup::hats);
  ASSERT_EQ(tray.chips().size(), 4u);
  EXPECT_TRUE(tray.chips()[3]->selected());
  EXPECT_EQ(labels(tray), (QStringList{"None", "Party hat", "Crown", "Princess tiara", "Cowboy hat",
                                       "Trucker ball cap", "Backwards ball cap", "Toque"}));
  QTest::mouseClick(tray.chips()[2], Qt::LeftButton);
  EXPECT_EQ(tray.group(), FaceFilterGroup::makeup);
  EXPECT_EQ(labels(tray).back(), "Adjust");
  // Eight counts None and Adjust, which leaves six make-up filters between them.
  EXPECT_EQ(labels(tray).size(), 8);
  tray.setLook(FaceLook());
  EXPECT_EQ(tray.group(), FaceFilterGroup::makeup) << "a new look keeps the chosen group";
}

TEST(MakeupSheet, SwatchesChipsAndStrength) {
  std::vector<FaceLook> reported;
  MakeupSheet sheet(FaceLook(), [&](FaceLook look) { reported.push_back(look); });
  sheet.show();
  ASSERT_EQ(sheet.swatches().size(), 7u);
  // The first swatch stands for no lipstick, so it is the selected one for an empty look.
  EXPECT_TRUE(sheet.swatches()[0]->selected());
  QTest::mouseClick(sheet.swatches()[1], Qt::LeftButton);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported.back().filters(), std::vector<F>{F::lipstick});
  EXPECT_EQ(reported.back().lipColour().rgba(), 0xFFE53935u);
  // Unlike the tray, the sheet shows a choice at once: the callback here only records the look and
  // hands nothing back.
  EXPECT_TRUE(sheet.swatches()[1]->selected());
  EXPECT_FALSE(sheet.swatches()[0]->selected());
  EXPECT_TRUE(sheet.chips()[0]->selected());
  QTest::mouseClick(sheet.swatches()[2], Qt::LeftButton);
  // Choosing another colour replaces the colour alone; lipstick must not be listed twice.
  EXPECT_EQ(reported.back().filters(), std::vector<F>{F::lipstick}) << "lipstick stays on";
  EXPECT_EQ(reported.back().lipColour().rgba(), 0xFFAD1457u);

  QTest::mouseClick(sheet.chips()[5], Qt::LeftButton);  // Freckles
  EXPECT_EQ(reported.back().filters(), (std::vector<F>{F::lipstick, F::freckles}));
  // The slider counts in thousandths, so 555 is a strength of 0.555. Spoken as a percentage that
  // is 55.5, rounded to 56.
  sheet.strength()->setValue(555);
  EXPECT_DOUBLE_EQ(reported.back().strength(), 0.555);
  EXPECT_EQ(sheet.strength()->accessibleDescription(), "56 percent");
  QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(sheet.strength());
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->text(QAccessible::Value), "56 percent") << "the value itself is said in percent";
  ASSERT_NE(slider->valueInterface(), nullptr);
  // The numeric value stays on the slider's own scale for assistive tools that step it; only the
  // text is turned into percent.
  EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), 555);
  EXPECT_EQ(MakeupSheet::spokenStrength(0.555), "56 percent");
  EXPECT_EQ(MakeupSheet::spokenStrength(0), "0 percent");
}

// The make-up chips have no icon: their labels sit in the middle of the pill.
TEST(MakeupSheet, ChipLabelsAreCentred) {
  MakeupSheet sheet(FaceLook(), [](FaceLook) {});
  sheet.show();
  for (KelvoFilterChip* chip : sheet.chips()) {
    const QImage picture = chip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Taken near the top edge at the middle of the chip, above the label, to serve as the colour
    // the ink is compared with.
    const QRgb background = picture.pixel(picture.width() / 2, 2);
    // Starting with left beyond right means that a chip with no ink found fails the ASSERT_GE
    // below instead of yielding a meaningless centre.
    int left = picture.width(), right = -1;
    // The label's ink in the middle band, away from the pill's outline.
    for (int y = picture.height() / 4; y < picture.height() * 3 / 4; ++y)
      for (int x = 6; x < picture.width() - 6; ++x)
        if (std::abs(qGray(picture.pixel(x, y)) - qGray(background)) > 60) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, left) << chip->accessibleName().toStdString();
    EXPECT_NEAR((left + right) / 2.0, picture.width() / 2.0, 3) << chip->accessibleName().toStdString();
  }
}

TEST(FacesPage, StatusLine) {
  // Loading wins over the count, so a page still searching does not claim that there is no face.
  // The last two cases cover singular and plural.
  EXPECT_EQ(FacesPage::statusFor(true, 0), "Looking for faces…");
  EXPECT_EQ(FacesPage::statusFor(false, 0), "No face found in this photo");
  EXPECT_EQ(FacesPage::statusFor(false, 1), "1 face found · the same filters as the camera");
  EXPECT_EQ(FacesPage::statusFor(false, 3), "3 faces found · the same filters as the camera");
}

QByteArray photoBytes() {
  QImage image(240, 320, QImage::Format_RGB32);
  image.fill(Qt::darkGray);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "jpeg").write(image);
  return bytes;
}

// A window with a root navigator, and the faces page pushed on it.
class FacesScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The finder is saved but not replaced, so a test that does not install one runs with the
    // finder already in place, and the page then reports no face.
    saved_ = FacePicture::finder;
    root_.resize(500, 800);
    OverlayHost::install(&root_);
    // Qt's parent link makes root_ the owner, so the navigator is deleted with the window and
    // needs no cleanup in TearDown.
    navigator_ = new Navigator(&root_);
    navigator_->resize(root_.size());
    (void)navigator_->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    root_.show();
  }
  void TearDown() override { FacePicture::finder = saved_; }

  // Call this before editFaces, since the page looks for faces while it is loading. The sample
  // face covers the whole decoded picture, and its size is read before the image is moved away.
  void useSampleFace() {
    FacePicture::finder = [](QByteArray photo) -> QCoro::Task<std::shared_ptr<FacePicture>> {
      QImage image = FacePicture::decode(photo);
      std::vector<FaceShape> faces{FaceShape::sample(QRectF(QPointF(0, 0), image.size()))};
      co_return std::make_shared<FacePicture>(std::move(image), std::move(faces), std::move(photo));
    };
  }

  // Looked up afresh each time because the page exists only while its route is open. It is null
  // before that, which is why ready() checks it first.
  FacesPage* page() const { return root_.findChild<FacesPage*>(); }
  bool ready() const { return page() && !page()->loading(); }

  QWidget root_;
  Navigator* navigator_ = nullptr;
  FacePicture::Finder saved_;
};

TEST_F(FacesScreen, WithNoFaceTheTrayIsInertAndDoneHandsThePhotoBack) {
  const QByteArray photo = photoBytes();
  // The task stays unanswered while the page is open. The test works the page through its widgets
  // and collects the answer with run() only after the page has been closed by Done or by going
  // back.
  auto editing = editFaces(navigator_, photo, lookOf({F::googly}).withStrength(0.3));
  ASSERT_TRUE(waitUntil([&] { return ready(); }));
  EXPECT_EQ(page()->status()->text(), "No face found in this photo");
  EXPECT_FALSE(page()->tray()->isEnabled());
  EXPECT_NE(page()->tray()->graphicsEffect(), nullptr);
  EXPECT_TRUE(page()->doneButton()->isEnabled());
  // The click lands on a disabled tray, so the look must still be googly alone.
  QTest::mouseClick(button(*page()->tray(), "Toque"), Qt::LeftButton);
  EXPECT_EQ(page()->look().filters(), std::vector<F>{F::googly});
  QTest::mouseClick(page()->doneButton(), Qt::LeftButton);
  const std::optional<FacesResult> result = run(std::move(editing));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->photo, photo);
  // With no face nothing could be drawn, so the filters are dropped from the answer even though
  // the page still held googly. The strength is kept, and the photo comes back with the same
  // contents.
  EXPECT_TRUE(result->look.isNone());
  EXPECT_DOUBLE_EQ(result->look.strength(), 0.3);
}

TEST_F(FacesScreen, GoingBackAnswersNothing) {
  auto editing = editFaces(navigator_, photoBytes(), FaceLook());
  ASSERT_TRUE(waitUntil([&] { return ready(); }));
  navigator_->pop();
  // An empty optional means the edit was abandoned, which differs from Done on an untouched photo:
  // that does give a result.
  EXPECT_FALSE(run(std::move(editing)));
}

TEST_F(FacesScreen, OnTheSampleFaceDoneDrawsTheLook) {
  useSampleFace();
  const QByteArray photo = photoBytes();
  auto editing = editFaces(navigator_, photo, FaceLook());
  ASSERT_TRUE(waitUntil([&] { return ready(); }));
  EXPECT_EQ(page()->status()->text(), "1 face found · the same filters as the camera");
  EXPECT_TRUE(page()->tray()->isEnabled());
  // The counterpart of the test without a face: the tray carries a graphics effect while it is
  // inert and none once it can be used.
  EXPECT_EQ(page()->tray()->graphicsEffect(), nullptr);
  QTest::mouseClick(button(*page()->tray(), "Crown"), Qt::LeftButton);
  EXPECT_EQ(page()->look().filters(), std::vector<F>{F::crown});
  EXPECT_TRUE(button(*page()->tray(), "Crown")->selected());
  page()->done();
  // Rendering has not finished when done() returns, so the busy state can be seen here before
  // run() lets the task complete.
  EXPECT_TRUE(page()->busy());
  EXPECT_FALSE(page()->doneButton()->isEnabled());
  page()->done();  // a second tap while rendering does nothing
  const std::optional<FacesResult> result = run(std::move(editing));
  ASSERT_TRUE(result);
  EXPECT_NE(result->photo, photo);
  // The sizes match because the look is drawn into the picture at its full resolution, in a new
  // JPEG.
  EXPECT_EQ(QImage::fromData(result->photo, "jpeg").size(), QSize(240, 320));
  EXPECT_EQ(result->look.filters(), std::vector<F>{F::crown});
}

TEST_F(FacesScreen, AdjustOpensTheMakeupSheetWhoseChangesReachThePage) {
  useSampleFace();
  auto editing = editFaces(navigator_, photoBytes(), FaceLook());
  ASSERT_TRUE(waitUntil([&] { return ready(); }));
  QTest::mouseClick(button(*page()->tray(), "Blush"), Qt::LeftButton);
  ASSERT_TRUE(button(*page()->tray(), "Adjust"));
  QTest::mouseClick(button(*page()->tray(), "Adjust"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return root_.findChild<MakeupSheet*>() != nullptr; }));
  MakeupSheet* sheet = root_.findChild<MakeupSheet*>();
  // The look so far has blush only, so a lip colour must add lipstick after it without losing the
  // blush. The change passes from the sheet to the page and on to the tray while the sheet is
  // still open.
  QTest::mouseClick(sheet->swatches()[4], Qt::LeftButton);
  EXPECT_EQ(page()->look().filters(), (std::vector<F>{F::blush, F::lipstick}));
  EXPECT_EQ(page()->look().lipColour().rgba(), 0xFFF48FB1u);
  EXPECT_TRUE(button(*page()->tray(), "Lipstick")->selected());
  navigator_->pop();  // the sheet closes, keeping what was chosen
  EXPECT_EQ(page()->look().filters(), (std::vector<F>{F::blush, F::lipstick}));
  // The first pop took away only the sheet; this one closes the page itself, and only then does
  // the task answer.
  navigator_->pop();
  EXPECT_FALSE(run(std::move(editing)));
}

TEST_F(FacesScreen, AFailedRenderKeepsThePageAndSaysWhy) {
  // A picture whose image is gone cannot be read back.
  FacePicture::finder = [](QByteArray photo) -> QCoro::Task<std::shared_ptr<FacePicture>> {
    // One face is reported although the image is null, so the tray is usable and the failure comes
    // from Done rather than from loading.
    std::vector<FaceShape> faces{FaceShape::sample(QRectF(0, 0, 100, 100))};
    co_return std::make_shared<FacePicture>(QImage(), std::move(faces), std::move(photo));
  };
  auto editing = editFaces(navigator_, photoBytes(), FaceLook());
  ASSERT_TRUE(waitUntil([&] { return ready(); }));
  QTest::mouseClick(button(*page()->tray(), "Googly"), Qt::LeftButton);
  page()->done();
  // A failed render ends the busy state but leaves the page open with Done enabled, so the user
  // can try again. The task is still waiting, and the pop below ends it without a result.
  ASSERT_TRUE(waitUntil([&] { return !page()->busy(); }));
  EXPECT_EQ(kelvo::testing::lastBanner(),
            QStringLiteral("The filters could not be saved: the picture could not be read back"));
  EXPECT_TRUE(page()->doneButton()->isEnabled());
  navigator_->pop();
  EXPECT_FALSE(run(std::move(editing)));
}

}  // namespace
}  // namespace kelvo
