/*
 * Checks the face painter in three ways: by reading pixels from rendered pictures, by calling its
 * geometry helpers directly, and by recording the drawing calls it makes. The pixel tests draw
 * filters on the shared sample face and look up points in face units, where one unit is the eye
 * distance of 84 pixels. Solid parts are compared by exact colour, and places that must stay empty
 * by their alpha. The recording device serves where pixels cannot tell, as with painting order and
 * pen styles.
 */
#include "face_painter.h"

#include "painter/face_decorations.h"
#include "painter/face_hats.h"
#include "painter/face_local.h"
#include "painter/face_makeup.h"

#include <QImage>
#include <QPaintEngine>
#include <QPen>
#include <QPolygonF>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

using F = FaceFilter;
using namespace facepaint;

// A 400 x 400 picture with the sample face: eye distance 84, eyes at
// (158, 224) and (242, 224).
constexpr int kSide = 400;
const FaceShape& face() {
  static const FaceShape shape = FaceShape::sample(QRectF(0, 0, kSide, kSide));
  return shape;
}

QImage render(std::vector<F> filters, double strength = 0.6) {
  QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  // Starting from transparent means that a nonzero alpha marks a painted pixel.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintFaceLook(painter, face(), FaceLook(std::move(filters), QColor::fromRgba(0xFFC2185B), strength));
  painter.end();
  return image;
}

// The colour at a frame point, through an extra hat transform.
QRgb pixelAt(const QImage& image, QPointF framePoint, const QTransform& inner = {}) {
  // Qt applies the left factor first: the point goes through the hat's transform into face units,
  // then into pixels.
  const QPointF p = (inner * faceTransform(face())).map(framePoint);
  return image.pixel(int(std::floor(p.x())), int(std::floor(p.y())));
}

TEST(FacePainter, EmptyLookDrawsNothingAndLeavesTheCanvas) {
  QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // An offset that is not the identity, so a painter that reset the transform instead of restoring
  // it would be noticed.
  painter.translate(3, 4);
  const QTransform before = painter.transform();
  paintFaceLook(painter, face(), FaceLook());
  EXPECT_EQ(painter.transform(), before);
  painter.end();
  QImage blank(50, 50, QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::transparent);
  EXPECT_EQ(image, blank);
}

TEST(FacePainter, CrownStonesSitOnItsPoints) {
  const QImage image = render({F::crown});
  // The crown's own origin lies 1.03 units above the face's origin, as y grows downwards.
  const QTransform hat = QTransform::fromTranslate(0, -1.15 + 0.12);
  // The middle stone at the tip (away from its highlight), the side stones red.
  EXPECT_EQ(pixelAt(image, {0.02, -0.6944 + 0.02}, hat), 0xFF1E88E5u);
  EXPECT_EQ(pixelAt(image, {-0.7776 + 0.02, -0.62 + 0.02}, hat), 0xFFE53935u);
  EXPECT_EQ(pixelAt(image, {0.38 + 0.02, -0.06 + 0.02}, hat), 0xFF43A047u);
  // 1.44 wide at its base whatever the face width: nothing beyond.
  EXPECT_EQ(qAlpha(pixelAt(image, {0.8, 0.02}, hat)), 0);
  // Half of 1.44 is 0.72, so 0.68 still falls on the crown and 0.8 beside it.
  EXPECT_GT(qAlpha(pixelAt(image, {0.68, -0.02}, hat)), 200);
}

TEST(FacePainter, PartyHatIsAConeOfFixedSize) {
  const QImage image = render({F::partyHat});
  QTransform hat = QTransform::fromTranslate(0.1, -1.15 + 0.14);
  // The turn comes first, about the hat's own origin, and the shift second; the other order would
  // swing the hat around the face's origin.
  hat = QTransform().rotateRadians(0.18) * hat;
  EXPECT_EQ(pixelAt(image, {0.6, 0}, hat), 0xFFFFFFFFu);    // rim bobble at the right corner
  EXPECT_EQ(pixelAt(image, {-0.6, 0}, hat), 0xFFFFFFFFu);   // and the left
  EXPECT_EQ(qAlpha(pixelAt(image, {0.72, 0}, hat)), 0);     // 1.2 wide at the rim
  EXPECT_EQ(pixelAt(image, {0.06, -1.3 + 0.06}, hat), 0xFFFF5C8Au);  // pompom on the tip
  EXPECT_EQ(qAlpha(pixelAt(image, {0, -1.3 - 0.16}, hat)), 0);       // 1.3 tall
}

TEST(FacePainter, GooglyPupilsHangAtTheirWorkedAngles) {
  // The pupil sits 0.16 units from the eye's centre, at x = -0.16 sin(angle) and y = 0.16
  // cos(angle). For 0.674 that gives -0.100 and 0.125, the numbers expected below.
  EXPECT_NEAR(googlyAngle(0, 0), 0.674, 0.0005);
  EXPECT_NEAR(googlyAngle(1, 0), -0.169, 0.0005);
  const QPointF a = googlyPupil(0, {0, 1}, 0) - QPointF(-0.5, -0.02);
  const QPointF b = googlyPupil(1, {0, 1}, 0) - QPointF(0.5, -0.02);
  EXPECT_NEAR(a.x(), -0.100, 0.0005);
  EXPECT_NEAR(a.y(), 0.125, 0.0005);
  EXPECT_NEAR(b.x(), 0.027, 0.0005);
  EXPECT_NEAR(b.y(), 0.158, 0.0005);
  // A zero direction counts as straight down, so there is a defined place for the pupil even then.
  EXPECT_EQ(googlyPupil(0, {0, 0}, 0), googlyPupil(0, {0, 1}, 0));
  const QPointF upside = googlyPupil(0, {0, -1}, 0) - QPointF(-0.5, -0.02);
  EXPECT_LT(upside.y(), 0);

  const QImage image = render({F::googly});
  for (int eye = 0; eye < 2; ++eye) {
    const QPointF c(eye ? 0.5 : -0.5, -0.02);
    const QPointF p = googlyPupil(eye, {0, 1}, 0);
    EXPECT_EQ(pixelAt(image, p + QPointF(0.05, 0.05)), 0xFF111111u) << eye;
    // This is the pupil's centre mirrored through the centre of the eye.
    EXPECT_EQ(pixelAt(image, c - (p - c)), 0xFFFFFFFFu) << eye;  // the white opposite the pupil
  }
  EXPECT_DOUBLE_EQ(loveScale(0), 0.36);
}

TEST(FacePainter, StubbleStaysInsideTheBeardArea) {
  const QImage image = render({F::stubble});
  const FaceLocal local = FaceLocal::of(face());
  const std::optional<QPainterPath> area = beardArea(local, -0.22, 0.2, 0.985);
  // Has to stop the test here, because the area is dereferenced below.
  ASSERT_TRUE(area);
  QPainterPathStroker grow;
  // A stroke of 0.5 reaches 0.25 units to either side of the outline, about 21 pixels on this
  // face.
  grow.setWidth(0.5);  // the tint's and the trim's soft edges
  const QPainterPath allowed = faceTransform(face()).map(area->united(grow.createStroke(*area)));
  int inside = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int alpha = qAlpha(image.pixel(x, y));
      // Tested at the pixel's centre, hence the added halves.
      if (allowed.contains(QPointF(x + 0.5, y + 0.5))) {
        inside += alpha > 0;
      } else {
        // An assertion rather than an expectation, so that a stray patch gives one message instead
        // of one for each pixel.
        ASSERT_LE(alpha, 2) << x << "," << y;
      }
    }
  }
  // Without this an empty picture would pass.
  EXPECT_GT(inside, 1000);
}

TEST(FacePainter, BeardNeedsFivePointsBelowItsStart) {
  FaceLocal local = FaceLocal::of(face());
  EXPECT_TRUE(beardArea(local));
  // Only the first four points lie low enough, with y from 0.5 to 0.8; the other four are at -1
  // and 0, so the outline is one point short.
  local.oval = {{0, 0.5}, {0.1, 0.6}, {0.2, 0.7}, {0.3, 0.8}, {-1, -1}, {1, -1}, {1, 0}, {-1, 0}};
  EXPECT_FALSE(beardArea(local));
  // With the start raised to -2 all eight points lie below it, which is enough.
  EXPECT_TRUE(beardArea(local, 0.12, -2));
  local.oval.clear();
  EXPECT_FALSE(beardArea(local));
  // Nothing is drawn then, and nothing fails.
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // No result is checked here: the two calls only have to return normally when there is no area.
  beard(painter, local);
  stubble(painter, local);
}

TEST(FacePainter, HatsFollowTheFaceWidth) {
  // The toque on a narrow face is as wide as on a face of half width 0.95.
  FaceKeys narrow;
  narrow.width = 84 * 1.2;  // half width 0.6 units
  const FaceShape thin = FaceShape::fromKeys({200, 300}, {158, 224}, {242, 224}, narrow);
  FaceKeys limit;
  limit.width = 84 * 1.9;
  const FaceShape edge = FaceShape::fromKeys({200, 300}, {158, 224}, {242, 224}, limit);
  // The crown and the party hat are absent because their size does not depend on the face, as
  // their own tests show.
  for (F hat : {F::toque, F::cowboyHat, F::tiara, F::truckerCap, F::backwardsCap}) {
    QImage a(kSide, kSide, QImage::Format_ARGB32_Premultiplied), b = a;
    // Both images need filling: a new QImage has undefined pixels, and the comparison below covers
    // all of them.
    a.fill(Qt::transparent);
    b.fill(Qt::transparent);
    const FaceLook look({hat}, QColor::fromRgba(0xFFC2185B), 0.6);
    QPainter pa(&a);
    paintFaceLook(pa, thin, look);
    pa.end();
    QPainter pb(&b);
    paintFaceLook(pb, edge, look);
    pb.end();
    EXPECT_EQ(a, b) << faceFilters::name(hat);
  }
}

TEST(FacePainter, SeededTablesAreFixed) {
  // The sizes are asserted first, since the entries are indexed further down.
  ASSERT_EQ(freckleSpots().size(), 90u);
  ASSERT_EQ(stubbleSpots()[0].size(), 520u);
  ASSERT_EQ(stubbleSpots()[1].size(), 380u);
  ASSERT_EQ(stubbleSpots()[2].size(), 200u);
  ASSERT_EQ(pomStrands()[0].size(), 110u);
  ASSERT_EQ(pomStrands()[1].size(), 40u);
  for (const FreckleSpot& spot : freckleSpots()) {
    EXPECT_LE(std::abs(spot.x), 1.05);
    EXPECT_GE(spot.y, 0.34);
    EXPECT_LT(spot.y, 1.06);
  }
  for (const auto& list : pomStrands())
    for (const Strand& s : list) {
      // Strands start outside an inner radius of 0.2 and end within 1.38 of the centre.
      EXPECT_GE(std::hypot(s.start.x(), s.start.y()), 0.2);
      EXPECT_LE(std::hypot(s.end.x(), s.end.y()), 1.38);
    }
  // The first entries, pinned: a change of generator shows here.
  EXPECT_NEAR(freckleSpots()[0].x, -0.19834367930091756, 1e-12);
  // The tolerance only allows for rounding in the last digits; another random sequence would miss
  // it by far.
  EXPECT_NEAR(stubbleSpots()[0][0].x(), 0.38676804598393399, 1e-12);
  EXPECT_NEAR(pomStrands()[0][0].start.x(), 0.65776537019713288, 1e-12);
}

// Strength zero is the faintest make-up, not its absence: each item must still leave at least one
// visible pixel.
TEST(FacePainter, MakeupAtStrengthZeroStillDraws) {
  for (F item : faceFilters::of(FaceFilterGroup::makeup)) {
    const QImage image = render({item}, 0);
    bool painted = false;
    for (int y = 0; y < kSide && !painted; ++y)
      for (int x = 0; x < kSide && !painted; ++x) painted = qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(painted) << faceFilters::name(item);
  }
}

// A paint device that keeps, in order, where each drawing call lands.
class DrawOrder final : public QPaintDevice {
 public:
  DrawOrder() : engine_(this) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<QRect>& calls() const { return engine_.calls; }
  // The pen of each stroked path.
  const std::vector<QPen>& pens() const { return engine_.pens; }

 protected:
  // QPainter asks the device for its size and resolution before drawing. The answers describe a
  // 400 x 400 surface at 96 dpi with a pixel ratio of 1.
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
      case PdmHeight: return kSide;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      // The same ratio of 1, in the scaled integer form that Qt divides by this factor again.
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      case PdmDevicePixelRatio: return 1;
      default: return QPaintDevice::metric(metric);
    }
  }

 private:
  struct Engine final : QPaintEngine {
    // Claiming all features keeps QPainter from emulating some of them itself, which would change
    // the calls that arrive here.
    explicit Engine(DrawOrder*) : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // Qt marks which parts of the state are dirty, so the last transform and pen are kept for the
    // calls that follow.
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & DirtyTransform) transform = state.transform();
      if (state.state() & DirtyPen) pen = state.pen();
    }
    // Mapped to device pixels and widened to whole ones, so that calls can be compared exactly as
    // integers.
    void keep(const QRectF& r) { calls.push_back(transform.mapRect(r).toAlignedRect()); }
    void drawPath(const QPainterPath& path) override {
      // The path's bounds leave out the width of the pen.
      keep(path.boundingRect());
      if (pen.style() != Qt::NoPen) pens.push_back(pen);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
      keep(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { keep(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { keep(r); }
    QTransform transform;
    QPen pen;
    std::vector<QRect> calls;
    std::vector<QPen> pens;
  };
  // Mutable because paintEngine() is const in Qt but has to return a pointer that allows changes.
  mutable Engine engine_;
};

void paintOn(DrawOrder& device, std::vector<F> filters) {
  QPainter painter(&device);
  paintFaceLook(painter, face(), FaceLook(std::move(filters), QColor::fromRgba(0xFFC2185B), 0.6));
  painter.end();
}

std::vector<QRect> drawOrder(std::vector<F> filters) {
  DrawOrder device;
  paintOn(device, std::move(filters));
  return device.calls();
}

// Every hat line names its ends and joins: none keeps the pen's default
// square ends or bevel joins.
TEST(FacePainter, HatStrokesNeverUseSquareEndsOrBevelJoins) {
  for (F hat : faceFilters::of(FaceFilterGroup::hats)) {
    // A fresh device for each hat, so the pens checked belong to the hat named in the message.
    DrawOrder device;
    paintOn(device, {hat});
    for (const QPen& pen : device.pens()) {
      EXPECT_NE(pen.capStyle(), Qt::SquareCap) << faceFilters::name(hat) << " " << pen.widthF();
      EXPECT_NE(pen.joinStyle(), Qt::BevelJoin) << faceFilters::name(hat) << " " << pen.widthF();
    }
  }
}

// Lips and hats do not overlap, so only the calls show the order: the whole
// lipstick is painted before any part of the crown.
TEST(FacePainter, LipstickIsPaintedBeforeACrown) {
  const std::vector<QRect> lips = drawOrder({F::lipstick});
  const std::vector<QRect> crown = drawOrder({F::crown});
  // With either list empty the comparison at the end would say nothing about the order.
  ASSERT_FALSE(lips.empty());
  ASSERT_FALSE(crown.empty());
  std::vector<QRect> inOrder = lips;
  inOrder.insert(inOrder.end(), crown.begin(), crown.end());
  // The crown is given first on purpose: the lipstick must still come first, so the painter sets
  // the order and not the list. Equal lists also show that neither item changes how the other is
  // drawn.
  EXPECT_EQ(drawOrder({F::crown, F::lipstick}), inOrder);
}

}  // namespace
}  // namespace kelvo
