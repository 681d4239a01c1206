// The hints overlay: the order of hints and their de-duplication, callout
// placement, text sizes and the numbered list on tables of rectangles; and
// on a real screen, which tooltips it collects, opening, the banner when
// there are none, and closing on Escape.
#include "hints/hints.h"

#include "kit_window.h"
#include "messages/notification_bar.h"
#include "test_support.h"
#include "banner_log.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QTest>

#include <map>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using hints::Hint;
using hints::Side;
using testing::KitWindow;

Hint at(const char* text, double left, double top, double width = 40, double height = 40) {
  return Hint{QString::fromLatin1(text), QRectF(left, top, width, height)};
}

std::vector<std::string> texts(const std::vector<Hint>& list) {
  std::vector<std::string> out;
  for (const Hint& h : list) out.push_back(h.text.toStdString());
  return out;
}

TEST(HintCallout, AtMostThreeLinesTheLastEndingInAnEllipsisWhenCut) {
  QFont font(QStringLiteral("Roboto"));
  font.setPixelSize(16);
  const QString word = QStringLiteral("hint ");
  const QStringList shortOne = hintCalloutLines(QStringLiteral("Save"), font, 200);
  EXPECT_EQ(shortOne, QStringList{QStringLiteral("Save")});
  const QStringList three = hintCalloutLines(word.repeated(6).trimmed(), font, QFontMetricsF(font).horizontalAdvance(word.repeated(2)) + 1);
  ASSERT_EQ(three.size(), 3);
  EXPECT_FALSE(three.back().endsWith(QChar(0x2026)));
  const QStringList cut = hintCalloutLines(word.repeated(40).trimmed(), font, 120);
  ASSERT_EQ(cut.size(), 3);
  EXPECT_TRUE(cut.back().endsWith(QChar(0x2026))) << cut.back().toStdString();
  EXPECT_LE(QFontMetricsF(font).horizontalAdvance(cut.back()), 120.5);
}

TEST(HintsOrder, RowsWithin8PixelsGoLeftToRightAndTheWalkOrderSettlesTheRest) {
  struct Case {
    std::vector<Hint> walk;
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {{at("right", 200, 100), at("left", 10, 108), at("below", 0, 200)}, {"left", "right", "below"}},
      {{at("low", 0, 300), at("high", 500, 0)}, {"high", "low"}},
      {{at("a", 0, 100), at("b", 0, 109)}, {"a", "b"}},  // 9 apart: by y
      // Not transitive: A before C by y, but B before A and C before B by x.
      {{at("A", 100, 0), at("B", 50, 6), at("C", 0, 12)}, {"B", "A", "C"}},
      {{at("C", 0, 12), at("B", 50, 6), at("A", 100, 0)}, {"C", "B", "A"}},
  };
  for (const Case& c : cases) {
    std::vector<Hint> list = c.walk;
    hints::sortHints(list);
    EXPECT_EQ(texts(list), c.sorted);
  }
}

TEST(HintsOrder, EqualTextsWithCentresLessThan4ApartAreOneHint) {
  std::vector<Hint> list;
  hints::addUnlessNear(list, at("Share", 100, 100));
  hints::addUnlessNear(list, at("Share", 102, 102));  // 2.8 away
  hints::addUnlessNear(list, at("Other", 100, 100));
  hints::addUnlessNear(list, at("Share", 104, 100));  // 4 away
  EXPECT_EQ(texts(list), (std::vector<std::string>{"Share", "Other", "Share"}));
}

// Every callout 100 x 30 at full size, scaled with the text; list lines 20.
hints::Measure fixedMeasure(std::map<QString, double> heights = {}) {
  hints::Measure m;
  m.callout = [heights](const QString& text, double maxWidth, double factor) {
    const auto it = heights.find(text);
    const double h = it != heights.end() ? it->second : 30;
    return QSizeF(std::min(maxWidth, 100.0), h * factor);
  };
  m.listLine = [](double) { return 20.0; };
  return m;
}

TEST(HintsLayout, CalloutsGoAboveThenBelowThenBeside) {
  struct Case {
    Hint hint;
    QSizeF page;
    QRectF callout;
    Side side;
  };
  const Case cases[] = {
      {at("free", 300, 300), QSizeF(800, 600), QRectF(270, 260, 100, 30), Side::Above},
      {at("top edge", 300, 10), QSizeF(800, 600), QRectF(270, 60, 100, 30), Side::Below},
      {at("short page", 300, 10), QSizeF(800, 150), QRectF(190, 15, 100, 30), Side::Left},
      {at("left edge", 8, 10), QSizeF(800, 150), QRectF(58, 15, 100, 30), Side::Right},
      // Centred above but kept 8 inside the page.
      {at("corner", 0, 300, 20, 20), QSizeF(800, 600), QRectF(8, 260, 100, 30), Side::Above},
  };
  for (const Case& c : cases) {
    const hints::Layout layout = hints::layoutAll({c.hint}, c.page, {}, fixedMeasure());
    SCOPED_TRACE(c.hint.text.toStdString());
    ASSERT_TRUE(layout.placed[0].callout.has_value());
    EXPECT_EQ(*layout.placed[0].callout, c.callout);
    EXPECT_EQ(layout.placed[0].side, c.side);
    EXPECT_FALSE(layout.listBox.has_value());
  }
}

TEST(HintsLayout, ACalloutCoversNoCalloutNorItsOwnTargetAndPaysForOtherTargets) {
  const std::vector<Hint> list{at("upper", 300, 250), at("lower", 300, 300), at("next", 352, 300)};
  const hints::Layout layout = hints::layoutAll(list, QSizeF(800, 600), {}, fixedMeasure());
  ASSERT_EQ(layout.leftovers(), 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const QRectF& mine = *layout.placed[i].callout;
    EXPECT_EQ(hints::overlapArea(mine, list[i].rect), 0) << i;
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (j != i) {
        EXPECT_EQ(hints::overlapArea(mine, *layout.placed[j].callout), 0) << i << " " << j;
      }
    }
  }
  // "lower" cannot sit right above itself (that covers "upper"); it moves
  // sideways along its row to the first place free of other targets.
  EXPECT_EQ(layout.placed[1].side, Side::Above);
  EXPECT_EQ(hints::overlapArea(*layout.placed[1].callout, list[0].rect), 0);
  EXPECT_EQ(layout.placed[1].callout->top(), 260);
}

TEST(HintsLayout, SmallerTextIsTriedWhenCalloutsDoNotFit) {
  // A target across the page with 26 free above and below: 30 high
  // callouts fit only at 0.8 of the size.
  const hints::Layout layout =
      hints::layoutAll({at("wide", 8, 40, 784, 10)}, QSizeF(800, 150), {}, fixedMeasure());
  EXPECT_DOUBLE_EQ(layout.calloutFactor, 0.8);
  EXPECT_DOUBLE_EQ(layout.listFactor, 0.85);
  EXPECT_EQ(layout.leftovers(), 0);
  // Nothing fits at any size: the first attempt stays.
  const hints::Layout none = hints::layoutAll({at("wide", 8, 40, 784, 10)}, QSizeF(800, 150), {},
                                              fixedMeasure({{QStringLiteral("wide"), 500}}));
  EXPECT_DOUBLE_EQ(none.calloutFactor, 1.0);
  EXPECT_EQ(none.leftovers(), 1);
}

TEST(HintsLayout, ElevenLeftoversMakeAListOfNineLines) {
  std::vector<Hint> list;
  for (int i = 0; i < 11; ++i) list.push_back(at("x", 10 + i * 30, 100, 20, 20));
  const hints::Layout layout =
      hints::layoutAll(list, QSizeF(400, 300), {}, fixedMeasure({{QStringLiteral("x"), 250}}));
  EXPECT_EQ(layout.leftovers(), 11);
  ASSERT_TRUE(layout.listBox.has_value());
  // 9 lines of 20 and 16 of padding; 368 wide, centred; bottom 8 above the pill's room.
  EXPECT_EQ(*layout.listBox, QRectF(16, 300 - 64 - 8 - 196, 368, 196));
}

TEST(HintsLayout, ACalloutOverTheListBoxJoinsTheListAndTheBoxGrows) {
  const std::vector<Hint> list{at("A", 600, 50, 40, 10), at("B", 300, 40, 40, 14)};
  const hints::Measure measure = fixedMeasure({{QStringLiteral("A"), 500}});
  // At full size B's callout goes below it, into the list box of A: B
  // joins the list and the box grows to two lines.
  const hints::Layout full = hints::layoutOnce(list, QSizeF(800, 200), {}, measure, 1.0, 1.0);
  EXPECT_EQ(full.leftovers(), 2);
  ASSERT_TRUE(full.listBox.has_value());
  EXPECT_EQ(*full.listBox, QRectF(190, 128 - 56, 420, 56));
  // At 0.9 B's callout below it clears the box: fewer leftovers, so that size wins.
  const hints::Layout chosen = hints::layoutAll(list, QSizeF(800, 200), {}, measure);
  EXPECT_DOUBLE_EQ(chosen.calloutFactor, 0.9);
  EXPECT_EQ(chosen.leftovers(), 1);
  EXPECT_EQ(chosen.placed[1].side, Side::Below);
}

TEST(HintsLayout, BadgesSitOnTheTargetsTopRightCornerInsideThePage) {
  EXPECT_EQ(hints::badgeRect(QRectF(100, 100, 40, 40), QSizeF(800, 600)), QRectF(126, 94, 20, 20));
  EXPECT_EQ(hints::badgeRect(QRectF(790, 2, 10, 10), QSizeF(800, 600)), QRectF(780, 0, 20, 20));
}

TEST(HintsLayout, AFirstRowPointerStarts9FromTheGrownRim) {
  const hints::Layout layout = hints::layoutAll({at("free", 300, 300)}, QSizeF(800, 600), {}, fixedMeasure());
  const hints::Pointer p = hints::pointerOf(layout.placed[0]);
  EXPECT_EQ(p.start, QPointF(320, 289));
  EXPECT_EQ(p.end, QPointF(320, 298));  // 9: a head of 7 and a leader of 2
}

// A callout pushed aside along its row (another callout or the page's
// edge took the place over its control) still points at its control: the
// tip lands inside the target's span, 8 from its ends, however far the
// callout stands from it.
TEST(HintsLayout, APointerFromACalloutPushedAsideEndsOnItsControl) {
  const QRectF target(300, 300, 40, 40);  // centre (320, 320)
  struct Case {
    const char* what;
    QRectF callout;
    Side side;
    QPointF start;
    QPointF end;
  };
  const Case cases[] = {
      {"above, one step right", QRectF(328, 260, 100, 30), Side::Above, QPointF(340, 289), QPointF(332, 298)},
      {"above, two steps left", QRectF(154, 260, 100, 30), Side::Above, QPointF(242, 289), QPointF(308, 298)},
      {"below, one step left", QRectF(212, 350, 100, 30), Side::Below, QPointF(300, 351), QPointF(308, 342)},
      {"left, higher up", QRectF(190, 250, 100, 30), Side::Left, QPointF(289, 272), QPointF(298, 308)},
      {"right, lower down", QRectF(350, 380, 100, 30), Side::Right, QPointF(351, 388), QPointF(342, 332)},
      {"above, centred", QRectF(270, 260, 100, 30), Side::Above, QPointF(320, 289), QPointF(320, 298)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const hints::Pointer p = hints::pointerOf({.callout = c.callout, .target = target, .side = c.side});
    EXPECT_EQ(p.start, c.start);
    EXPECT_EQ(p.end, c.end);
  }
  // A control narrower than 16 takes the tip at its middle.
  const hints::Pointer small =
      hints::pointerOf({.callout = QRectF(330, 260, 100, 30), .target = QRectF(300, 300, 10, 10), .side = Side::Above});
  EXPECT_EQ(small.end, QPointF(305, 298));
}

// A screen of buttons with tooltips, some of which the user cannot see.
struct Screen {
  QWidget* page = nullptr;
  QPushButton* add(const QString& tip, QRect geometry) {
    auto* b = new QPushButton(QStringLiteral("b"), page);
    b->setToolTip(tip);
    b->setGeometry(geometry);
    b->show();
    return b;
  }
};

TEST(KelvoHintsOnAScreen, CollectsTheVisibleTooltipsInReadingOrder) {
  KitWindow w;
  Screen s{w.page()};
  s.add(QStringLiteral("Second"), QRect(300, 100, 80, 40));
  s.add(QStringLiteral("First"), QRect(100, 104, 80, 40));
  s.add(QStringLiteral("Third"), QRect(100, 300, 80, 40));
  s.add(QStringLiteral("   "), QRect(100, 400, 80, 40));
  s.add(QStringLiteral("Hidden"), QRect(300, 300, 80, 40))->hide();
  auto* faded = s.add(QStringLiteral("Faded"), QRect(400, 300, 80, 40));
  auto* zero = new QGraphicsOpacityEffect(faded);
  zero->setOpacity(0);
  faded->setGraphicsEffect(zero);
  // Covered over 6 of 9 points: left out; covered over 3: kept.
  s.add(QStringLiteral("Covered"), QRect(500, 300, 90, 90));
  auto* cover = new QWidget(w.page());
  cover->setGeometry(500, 330, 90, 60);
  cover->show();
  s.add(QStringLiteral("Partly covered"), QRect(600, 300, 90, 90));
  auto* strip = new QWidget(w.page());
  strip->setGeometry(600, 300, 30, 90);
  strip->show();
  s.add(QStringLiteral("Tiny"), QRect(700, 300, 1, 40));
  s.add(QStringLiteral("Outside"), QRect(900, 300, 40, 40));
  QCoreApplication::processEvents();
  EXPECT_EQ(texts(KelvoHints::find(w.page())),
            (std::vector<std::string>{"First", "Second", "Third", "Partly covered"}));
  const auto found = KelvoHints::find(w.page());
  EXPECT_EQ(found[3].rect, QRectF(600, 300, 90, 90));
}

TEST(KelvoHintsOnAScreen, OpensThePageAndClosesOnEscapeOrATapOutsideTheCallouts) {
  KitWindow w;
  Screen s{w.page()};
  s.add(QStringLiteral("Take a photo"), QRect(360, 300, 80, 40));
  s.add(QStringLiteral("Switch camera"), QRect(500, 300, 80, 40));
  auto shown = KelvoHints::show(w.page());
  ASSERT_EQ(w.depth(), 2u);
  QWidget* view = w.top();
  EXPECT_EQ(view->objectName(), QStringLiteral("HintsView"));
  EXPECT_EQ(view->geometry(), w.root.rect());
  EXPECT_TRUE(view->hasFocus());
  QTest::keyClick(view, Qt::Key_Escape);
  testing::run(std::move(shown));
  EXPECT_EQ(w.depth(), 1u);

  auto tapped = KelvoHints::show(w.page());
  view = w.top();
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
  testing::run(std::move(tapped));
  EXPECT_EQ(w.depth(), 1u);
}

TEST(KelvoHintsOnAScreen, TappingACalloutBringsItToTheFrontAndKeepsThePageOpen) {
  KitWindow w;
  Screen s{w.page()};
  s.add(QStringLiteral("Take a photo"), QRect(360, 300, 80, 40));
  auto shown = KelvoHints::show(w.page());
  QWidget* view = w.top();
  // Room above: the callout is centred above the control, its pointer
  // reaching down to it.
  const QPoint above(400, 300 - 16);
  EXPECT_FALSE(view->property("frontHint").isValid());
  QTest::mouseClick(view, Qt::LeftButton, {}, above);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.depth(), 2u);
  EXPECT_EQ(view->property("frontHint").toInt(), 0);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
  testing::run(std::move(shown));
  EXPECT_EQ(w.depth(), 1u);
}

// What the page painted in its callouts: each box with its lines and where
// their ink went.
struct PaintedCallout {
  QRectF box;
  QStringList lines;
  QRectF inked;
};

std::vector<PaintedCallout> paintedCallouts(QWidget* view) {
  (void)view->grab();
  std::vector<PaintedCallout> out;
  for (const QVariant& entry : view->property("paintedCallouts").toList()) {
    const QVariantMap map = entry.toMap();
    out.push_back({map.value("box").toRectF(), map.value("lines").toStringList(), map.value("inked").toRectF()});
  }
  return out;
}

// Every callout shows its text inside the box it was measured for, broken
// only between words: a row of a screen's short tooltips, and longer ones
// that wrap.
TEST(KelvoHintsOnAScreen, EveryCalloutShowsItsWholeWordsInsideItsBox) {
  const QStringList row = {"Sort", "Full list", "Pause", "Search", "Filter", "Select all", "Share", "Zoom in"};
  const QStringList wrapped = {"Light: the screen white around the picture", "Switch to the camera on the other side"};
  KitWindow w;
  Screen s{w.page()};
  for (int i = 0; i < row.size(); ++i) s.add(row[i], QRect(20 + i * 96, 300, 80, 40));
  s.add(wrapped[0], QRect(120, 480, 80, 40));
  s.add(wrapped[1], QRect(560, 480, 80, 40));
  QCoreApplication::processEvents();
  auto shown = KelvoHints::show(w.page());
  QWidget* view = w.top();
  ASSERT_EQ(view->objectName(), QStringLiteral("HintsView"));
  ASSERT_TRUE(testing::waitUntil([&] { return view->graphicsEffect() == nullptr; })) << "the page did not fade in";
  const std::vector<PaintedCallout> painted = paintedCallouts(view);
  ASSERT_EQ(painted.size(), std::size_t(row.size() + wrapped.size())) << "every hint got a callout";
  QStringList texts = row + wrapped;
  int wraps = 0;
  for (const PaintedCallout& callout : painted) {
    const QString joined = callout.lines.join(QLatin1Char(' '));
    EXPECT_TRUE(texts.removeOne(joined)) << "no tooltip reads \"" << joined.toStdString() << "\"";
    const QRectF inner = callout.box.adjusted(12, 6, -12, -6);
    EXPECT_TRUE(inner.adjusted(-0.01, -0.01, 0.01, 0.01).contains(callout.inked))
        << joined.toStdString() << ": ink " << callout.inked.width() << " x " << callout.inked.height() << " in a box of "
        << inner.width() << " x " << inner.height();
    if (callout.lines.size() > 1) ++wraps;
  }
  EXPECT_TRUE(texts.isEmpty()) << "not shown whole: " << texts.join(", ").toStdString();
  EXPECT_EQ(wraps, 2) << "the two long tooltips wrap";
  QTest::keyClick(view, Qt::Key_Escape);
  testing::run(std::move(shown));
}

TEST(KelvoHintsOnAScreen, AScreenWithoutVisibleTooltipsGetsTheBannerInstead) {
  KitWindow w;
  Screen s{w.page()};
  s.add(QStringLiteral(" "), QRect(100, 100, 80, 40));
  s.add(QStringLiteral("Hidden"), QRect(200, 100, 80, 40))->hide();
  auto shown = KelvoHints::show(w.page());
  testing::run(std::move(shown));
  EXPECT_EQ(w.depth(), 1u);
  EXPECT_EQ(kelvo::testing::lastBanner(), std::optional<QString>(QStringLiteral("No hints on this screen.")));
}

}  // namespace
}  // namespace kelvo
