// The edit document without any widget: layers, the eraser, the frame
// (crop ratios, turns, mirror) and the look on known pixels.
#include "model/document_renderer.h"
#include "model/editor_document.h"
#include "model/picture_geometry.h"
#include "model/picture_look.h"
#include "model/stroke_eraser.h"
#include "model/stroke_path.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Spreads the points evenly, both ends included: 11 points from x 10 to 110 are 10 apart. At least
// two are needed, since the step divides by points - 1.
LayerPtr lineStroke(QPointF from, QPointF to, int points, double width = 2) {
  std::vector<std::optional<QPointF>> list;
  for (int i = 0; i < points; ++i) list.push_back(from + (to - from) * (double(i) / (points - 1)));
  return std::make_shared<const EditorLayer>(strokeFromPicturePoints(list, {Qt::red, width}, PaintMode::pen));
}

// The x extent of a stroke's points in picture coordinates.
std::pair<double, double> spanX(const EditorLayer& layer) {
  // The stored points are relative to the layer's position, so they must go through its matrix
  // before they can be compared with picture coordinates.
  const QTransform m = layerMatrix(layer);
  double low = 1e9, high = -1e9;
  for (const auto& p : layer.stroke()->points) {
    // An empty entry marks a break in the stroke and has no position.
    if (!p) continue;
    low = std::min(low, m.map(*p).x());
    high = std::max(high, m.map(*p).x());
  }
  return {low, high};
}

// The line from x 10 to 110 has its middle at (60, 20), which becomes the layer's position; its
// own points then run from -50 to 50.
TEST(StrokeLayers, KeepTheirPointsInPictureCoordinatesAroundTheirMiddle) {
  const LayerPtr line = lineStroke({10, 20}, {110, 20}, 11);
  EXPECT_EQ(line->position, QPointF(60, 20));
  EXPECT_EQ(layerMatrix(*line).map(*line->stroke()->points.front()), QPointF(10, 20));
  // Turned a quarter about its middle and doubled, it stands upright.
  const EditorLayer turned = movedLayer(*line, line->position, 2, 90);
  // The last point (50, 0) is doubled to (100, 0), turned to (0, 100) and shifted by the position
  // to (60, 120).
  const QPointF end = layerMatrix(turned).map(*turned.stroke()->points.back());
  EXPECT_NEAR(end.x(), 60, 1e-9);
  EXPECT_NEAR(end.y(), 120, 1e-9);
}

// With radius 4 and half a width of 1 the reach is 5, so a track across x 50 leaves 0 to 45 and 55
// to 100. The track at y 80 has a reach of 11 but is 30 away, so it must change nothing.
TEST(Eraser, RemovesOnlyTheTouchedPartAndSplitsTheStroke) {
  struct Case {
    const char* name;
    std::vector<QPointF> track;
    double radius;
    std::vector<std::pair<double, double>> pieces;  // x spans left
  };
  // A line from x 0 to 100 along y 50, 2 wide, its points 10 apart; the
  // eraser's reach is its radius plus half the line's width.
  const std::vector<Case> cases = {
      {"across the middle", {{50, 0}, {50, 100}}, 4, {{0, 45}, {55, 100}}},
      {"a tap near one end", {{100, 50}}, 4, {{0, 95}}},
      {"twice", {{30, 40}, {30, 60}, {70, 60}, {70, 40}}, 4, {{0, 25}, {35, 65}, {75, 100}}},
      {"past the line", {{50, 80}}, 10, {{0, 100}}},
      {"along the whole line", {{-10, 50}, {110, 50}}, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayerPtr line = lineStroke({0, 50}, {100, 50}, 11);
    const std::vector<LayerPtr> after = eraseAlong({line}, {c.track, c.radius});
    ASSERT_EQ(after.size(), c.pieces.size());
    // The full span from 0 to 100 stands for the untouched case. Comparing the pointers shows that
    // no equal copy was made.
    if (c.pieces.size() == 1 && c.pieces[0] == std::pair<double, double>{0, 100}) {
      EXPECT_EQ(after[0], line) << "an untouched stroke stays the same object";
      continue;
    }
    for (size_t i = 0; i < after.size(); ++i) {
      const auto [low, high] = spanX(*after[i]);
      // The stroke's own points lie at 40 and 50 around an expected cut at 45. A tolerance of 3
      // rejects both, so the eraser has to cut between points.
      EXPECT_NEAR(low, c.pieces[i].first, 3.0);
      EXPECT_NEAR(high, c.pieces[i].second, 3.0);
      EXPECT_EQ(after[i]->stroke()->paint.colour, QColor(Qt::red));
      // Each piece is a layer of its own and may not share the id of the stroke it came from.
      EXPECT_NE(after[i]->id, line->id);
    }
  }
}

// Scaled by 2 about (200, 200), the stroke runs from x 100 to 300 and is 4 wide. The reach is then
// 5 + 2, which puts the cut edges at 193 and 207.
TEST(Eraser, FollowsAMovedAndScaledStrokeAndLeavesTextsAlone) {
  const LayerPtr line = lineStroke({0, 0}, {100, 0}, 2);  // only two points: the middle is filled in
  const auto moved = std::make_shared<const EditorLayer>(movedLayer(*line, {200, 200}, 2, 0));  // x 100..300
  EditorLayer text = textLayerAt({QStringLiteral("hi")}, {200, 200});
  const auto textLayer = std::make_shared<const EditorLayer>(text);
  const auto after = eraseAlong({moved, textLayer}, {{{200, 190}, {200, 210}}, 5});
  // The two pieces take the stroke's place in the order, so the text is still on top at index 2.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_NEAR(spanX(*after[0]).second, 200 - 5 - 2, 2.5);
  EXPECT_NEAR(spanX(*after[1]).first, 200 + 5 + 2, 2.5);
  EXPECT_DOUBLE_EQ(after[0]->stroke()->paint.width, 4) << "the scale is folded into the width";
  // The track passes right over the text's position, yet the same object must come back.
  EXPECT_EQ(after[2], textLayer);
}

// A stored stroke a million pixels long, scaled a thousand times: the
// eraser cuts it into a bounded number of points, not billions.
TEST(Eraser, CutsAnEnormousStrokeIntoBoundedPieces) {
  EditorLayer layer = strokeFromPicturePoints({QPointF(-1e6, -1e6), QPointF(1e6, 1e6)}, {Qt::red, 2}, PaintMode::pen);
  layer.scale = 1000;
  const std::vector<LayerPtr> pieces =
      eraseAlong({std::make_shared<const EditorLayer>(std::move(layer))}, {{QPointF(0, 0), QPointF(1, 1)}, 10});
  size_t points = 0;
  for (const LayerPtr& piece : pieces) points += piece->stroke()->points.size();
  // An empty result would also satisfy the bound below, so it is ruled out first.
  ASSERT_FALSE(pieces.empty());
  EXPECT_LE(points, 200000u);
}

// The longest side that fits is kept and the other is rounded to the nearest pixel, not down: 777
// wide at 4:3 gives 582.75, so 583, and 3 wide at 16:9 gives 1.69, so 2.
TEST(CropRatios, FitTheLargestWholePixelRectangleOnOddSizes) {
  struct Case {
    QSize picture;
    const char* label;
    QSize expected;
  };
  const std::vector<Case> cases = {
      {{1001, 777}, "16*9", {1001, 563}}, {{1001, 777}, "9*16", {437, 777}}, {{1001, 777}, "1*1", {777, 777}},
      {{777, 1001}, "4*3", {777, 583}},   {{777, 1001}, "3*4", {751, 1001}}, {{3, 7}, "16*9", {3, 2}},
      {{1001, 777}, "Original", {1001, 777}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " on " + std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()));
    const QRect bounds(QPoint(0, 0), c.picture);
    const auto ratio = ratioValue(CropRatio::parse(QString::fromLatin1(c.label)), c.picture);
    ASSERT_TRUE(ratio);
    const QRect fitted = fitRatio(bounds, *ratio, QRectF(bounds).center());
    EXPECT_EQ(fitted.size(), c.expected);
    EXPECT_TRUE(bounds.contains(fitted));
    // QRect::center works in whole pixels, so an odd remainder may put the centre one pixel off.
    EXPECT_LE(std::abs(fitted.center().x() - bounds.center().x()), 1);
    EXPECT_LE(std::abs(fitted.center().y() - bounds.center().y()), 1);
  }
  // Free yields no ratio at all, which is the empty optional that dragCorner takes as
  // unconstrained.
  EXPECT_FALSE(ratioValue(CropRatio::parse(QStringLiteral("Free")), {10, 10}));
}

TEST(CropRatios, DraggingACornerKeepsTheRatioAndTheBounds) {
  const QRect bounds(0, 0, 1000, 800);
  const QRect start(100, 100, 320, 180);
  // Pulling the bottom-right corner far out stops at the edge with 16:9 kept.
  const QRect out = dragCorner(start, 2, {5000, 300}, 16.0 / 9, bounds, 16);
  EXPECT_EQ(out.topLeft(), start.topLeft());
  // QRect::right() is the last pixel inside, one less than the edge.
  EXPECT_EQ(out.right() + 1, 1000);
  EXPECT_NEAR(double(out.width()) / out.height(), 16.0 / 9, 0.01);
  // The top-left corner pushed past the opposite one stops at the minimum.
  const QRect in = dragCorner(start, 0, {900, 900}, std::nullopt, bounds, 16);
  // The opposite corner stays at (420, 280), and the minimum of 16 on both sides puts the top left
  // at (404, 264).
  EXPECT_EQ(in, QRect(404, 264, 16, 16));
  // Free: each side follows the pointer.
  EXPECT_EQ(dragCorner(start, 1, {600, 50}, std::nullopt, bounds, 16), QRect(100, 50, 500, 230));
}

// One turn takes (x, y) to (height - y, x), so (0, 0) goes to (30, 0) in the 40 by 30 picture,
// then to (40, 30) and (0, 40), and the fourth turn brings it back.
TEST(PictureFrame, TurnsAndMirrorMoveTheCornersWhereTheUserSeesThem) {
  const QSize picture(40, 30);
  const QPointF topLeft(0, 0);
  struct Case {
    int clockwiseTurns;
    bool mirrorFirst;
    QSize framed;
    QPointF topLeftGoesTo;
  };
  const std::vector<Case> cases = {
      {0, false, {40, 30}, {0, 0}},  {1, false, {30, 40}, {30, 0}},  {2, false, {40, 30}, {40, 30}},
      {3, false, {30, 40}, {0, 40}}, {0, true, {40, 30}, {40, 0}},   {1, true, {30, 40}, {30, 40}},
      {4, false, {40, 30}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clockwiseTurns) + (c.mirrorFirst ? " after a mirror" : ""));
    PictureFrame frame;
    // The mirror has to come before the turns. Mirrored first and then turned once, the corner
    // ends at (30, 40); in the other order it would end at (0, 0).
    if (c.mirrorFirst) frame = mirrored(frame);
    for (int i = 0; i < c.clockwiseTurns; ++i) frame = turnedClockwise(frame);
    EXPECT_EQ(framedSize(frame, picture), c.framed);
    const QPointF mapped = pictureToFramed(frame, picture).map(topLeft);
    EXPECT_NEAR(mapped.x(), c.topLeftGoesTo.x(), 1e-9);
    EXPECT_NEAR(mapped.y(), c.topLeftGoesTo.y(), 1e-9);
  }
}

TEST(PictureFrame, RendersACroppedTurnedPictureWithItsStroke) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::white);
  // The one blue pixel is the top left of the crop set below, so it shows where that corner goes.
  picture.setPixel(10, 5, qRgb(0, 0, 255));
  EditorDocument document;
  document.picture = picture;
  document.frame.crop = QRect(10, 5, 20, 10);
  document.frame = turnedClockwise(document.frame);
  ASSERT_EQ(document.framedSize(), QSize(10, 20));
  QImage out(document.framedSize(), QImage::Format_RGB32);
  // Black occurs nowhere in the picture, so a pixel left unpainted would fail the white check at
  // (0, 19).
  out.fill(Qt::black);
  QPainter painter(&out);
  renderDocument(painter, document, QRectF(0, 0, 10, 20), {});
  painter.end();
  // The crop's top-left pixel lands in the top-right corner after a turn.
  const QColor corner = out.pixelColor(9, 0);
  EXPECT_GT(corner.blue(), 200);
  EXPECT_LT(corner.red(), 60);
  EXPECT_EQ(out.pixelColor(0, 19), QColor(Qt::white));
}

TEST(PictureLook, ChangesKnownPixelsAsEachSettingSays) {
  // The three pixels are a middle grey, a muted red and a strong blue, so each setting has a pixel
  // on which its effect can be worked out by hand.
  QImage picture(3, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(128, 128, 128));
  picture.setPixel(1, 0, qRgb(200, 50, 50));
  picture.setPixel(2, 0, qRgb(10, 100, 240));
  struct Case {
    const char* name;
    TuneSettings tune;
    const char* filter;
    std::function<void(const QImage&)> check;
  };
  const auto grey = [](QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); };
  // For fade, a quarter of white is mixed in: blue 240 becomes 63.75 + 180, rounded to 244.
  const std::vector<Case> cases = {
      {"neutral", {}, "", [&](const QImage& out) { EXPECT_EQ(out, picture); }},
      {"brightness", {.brightness = 0.5}, "",
       [](const QImage& out) { EXPECT_EQ(qRed(out.pixel(0, 0)), 128 + 38); }},
      {"contrast", {.contrast = 1}, "",
       [](const QImage& out) {
         EXPECT_EQ(qRed(out.pixel(1, 0)), 255);
         EXPECT_EQ(qGreen(out.pixel(1, 0)), 0);
         // Grey 128 lies next to the middle of the range, so even full contrast leaves it at 128
         // or 129.
         EXPECT_NEAR(qRed(out.pixel(0, 0)), 128.5, 0.5);
       }},
      {"no saturation", {.saturation = -1}, "",
       [&](const QImage& out) {
         for (int x = 0; x < 3; ++x) EXPECT_TRUE(grey(out.pixel(x, 0))) << x;
         // The grey is the weighted brightness of (200, 50, 50): the shared 50 plus 0.2126 of the
         // extra 150 in red, which gives 82.
         EXPECT_EQ(qRed(out.pixel(1, 0)), 50 + qRound(0.2126 * 150));
       }},
      {"warmth", {.warmth = 1}, "",
       [](const QImage& out) {
         EXPECT_EQ(qRed(out.pixel(0, 0)), 128 + 31);
         EXPECT_EQ(qGreen(out.pixel(0, 0)), 128);
         EXPECT_EQ(qBlue(out.pixel(0, 0)), 128 - 31);
       }},
      {"fade", {.fade = 1}, "", [](const QImage& out) { EXPECT_EQ(qBlue(out.pixel(2, 0)), qRound(63.75 + 240 * 0.75)); }},
      {"mono filter", {}, "mono",
       [&](const QImage& out) {
         for (int x = 0; x < 3; ++x) EXPECT_TRUE(grey(out.pixel(x, 0))) << x;
       }},
      {"sepia filter", {}, "sepia",
       [](const QImage& out) {
         const QRgb p = out.pixel(0, 0);
         EXPECT_GT(qRed(p), qGreen(p));
         EXPECT_GT(qGreen(p), qBlue(p));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(applyLook(picture, c.tune, QString::fromLatin1(c.filter)));
  }
  EXPECT_EQ(picture.pixel(0, 0), qRgb(128, 128, 128)) << "the source stays as it was";
}

TEST(StrokePaths, ABuilderMayChangeThePaintAndBreaksSplitThePath) {
  StrokeLayer stroke;
  stroke.points = {QPointF(0, 0), QPointF(10, 0), std::nullopt, QPointF(0, 10), QPointF(10, 10)};
  stroke.mode = PaintMode::highlighter;
  stroke.paint = {QColor(255, 0, 0), 6};
  StrokePathBuilders builders;
  // The builder gets the style by reference, so its new alpha and cap must show up in the built
  // stroke, while the path is its return value.
  builders[PaintMode::highlighter] = [](const StrokeLayer& s, StrokeStyle& style, double scale) {
    style.colour.setAlphaF(style.colour.alphaF() * 0.4);
    style.cap = Qt::FlatCap;
    return smoothStrokePath(s, scale);
  };
  const BuiltStroke built = buildStroke(stroke, builders, 2);
  EXPECT_EQ(built.style.cap, Qt::FlatCap);
  EXPECT_NEAR(built.style.colour.alphaF(), 0.4, 0.01);
  // Scale 2 doubles the width from 6 to 12, and the points' extent from 10 to 20.
  EXPECT_DOUBLE_EQ(built.style.width, 12);
  // The empty entry between the second and third points must start a new subpath, or a line would
  // join the two strokes.
  EXPECT_EQ(built.path.toSubpathPolygons().size(), 2);
  // The rectangle is that of the centre lines, without the stroke's width.
  EXPECT_EQ(built.path.boundingRect(), QRectF(0, 0, 20, 20));
}

}  // namespace
}  // namespace kelvo
