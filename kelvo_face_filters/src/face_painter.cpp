/*
 * Draws a look, or a cartoon sample face, in face units instead of pixels. Both painters turn the
 * shape into local landmarks, then put the face transform on the canvas, so the item painters can
 * place things by eye distance and follow the head's tilt and size. The canvas state is saved
 * first and restored at the end, which lets a caller paint several faces one after another.
 * Painting order is fixed by the code here and not by the order of filters in the look.
 */
#include "face_painter.h"

#include "painter/face_decorations.h"
#include "painter/face_hats.h"
#include "painter/face_local.h"
#include "painter/face_makeup.h"
#include "painter/face_paths.h"
#include "painter/paint_basics.h"

namespace kelvo {

using namespace facepaint;

// Takes the flat part of the column-major matrix: two axis columns and the translation. For level
// eyes at (100, 200) and (180, 200), the local point (0.5, 0) lands at 140 + 0.5 * 80 = 180, on
// eye B.
QTransform faceTransform(const FaceShape& shape) {
  const auto m = shape.matrix();
  return QTransform(m[0], m[1], m[4], m[5], m[12], m[13]);
}

void paintFaceLook(QPainter& canvas, const FaceShape& shape, const FaceLook& look, double time) {
  if (look.isNone()) return;
  const FaceLocal local = FaceLocal::of(shape);
  // Strength reaches the six make-up painters; the other items are drawn without it.
  const double s = look.strength();
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(Qt::NoPen);
  // Combining with the existing transform keeps any scaling or offset the caller has set, for
  // example when drawing a thumbnail.
  canvas.setTransform(faceTransform(shape), true);
  using F = FaceFilter;
  // Later items cover earlier ones, so moving a line changes what is seen on top. Filters that
  // share a slot are each drawn if the look holds them both.
  if (look.has(F::blush)) blush(canvas, local, s);
  if (look.has(F::freckles)) freckles(canvas, local, s);
  if (look.has(F::eyeshadow)) eyeshadow(canvas, local, s);
  if (look.has(F::eyeliner)) eyeliner(canvas, local, s);
  if (look.has(F::eyelashes)) eyelashes(canvas, local, s);
  if (look.has(F::lipstick)) lipstick(canvas, local, look.lipColour(), s);
  if (look.has(F::stubble)) stubble(canvas, local);
  if (look.has(F::beard)) beard(canvas, local);
  if (look.has(F::moustache)) moustache(canvas, local);
  if (look.has(F::glasses)) glasses(canvas, local);
  // Googly eyes need the picture's downward direction in face axes, so that the pupils hang down
  // even when the head is tilted.
  if (look.has(F::googly)) googly(canvas, shape.localDirection(), time);
  if (look.has(F::love)) love(canvas, time);
  if (look.has(F::cat)) cat(canvas, local, time);
  if (look.has(F::partyHat)) partyHat(canvas, local);
  if (look.has(F::crown)) crown(canvas, local);
  if (look.has(F::tiara)) tiara(canvas, local);
  if (look.has(F::cowboyHat)) cowboyHat(canvas, local);
  if (look.has(F::truckerCap)) truckerCap(canvas, local);
  if (look.has(F::backwardsCap)) backwardsCap(canvas, local);
  if (look.has(F::toque)) toque(canvas, local);
  canvas.restore();
}

// Paints from back to front: hair, face, fringe, eyes and brows, nose, lips.
void paintSampleFace(QPainter& canvas, const FaceShape& shape) {
  const FaceLocal local = FaceLocal::of(shape);
  const double w = local.halfWidth;
  const double t = local.top.y();
  const double c = local.chin.y();
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setTransform(faceTransform(shape), true);
  const QColor hair = argb(0xFF5B3A29);
  QPainterPath back;
  // The hair reaches 0.72 above the top of the face and slightly past its sides; the face ellipse
  // painted next leaves a rim of it showing.
  back.addEllipse(QRectF(QPointF(-1.05 * w, t - 0.72), QPointF(1.05 * w, t + 1.5)));
  canvas.fillPath(back, hair);
  const QRectF faceRect(QPointF(-w, t), QPointF(w, c));
  QPainterPath face;
  face.addEllipse(faceRect);
  canvas.fillPath(face, argb(0xFFF1C7A3));
  canvas.save();
  QPainterPath grown;
  grown.addEllipse(faceRect.adjusted(-0.04, -0.04, 0.04, 0.04));
  // The fringe ellipse is wider than the head, so it is clipped to the face grown by 0.04. The
  // inner save and restore lift this clip before the features are painted.
  canvas.setClipPath(grown, Qt::IntersectClip);
  QPainterPath fringe;
  fringe.addEllipse(QRectF(QPointF(-w - 0.3, t - 0.6), QPointF(w + 0.3, t + 0.3)));
  canvas.fillPath(fringe, hair);
  canvas.restore();

  for (const FacePoints* outline : {&local.eyeAOutline, &local.eyeBOutline}) {
    // Fewer than three points enclose no area, so that eye and its brow are left out.
    if (outline->size() < 3) continue;
    const QPointF e = centre(*outline);
    // Mirrors the brow. For an eye at x 0.5 it runs from 0.25 to 0.79, and for one at -0.5 from
    // -0.25 to -0.79, with the blunt end towards the nose.
    const double f = e.x() >= 0 ? 1 : -1;
    const QPainterPath white = closedPath(*outline);
    canvas.fillPath(white, argb(kWhite));
    canvas.save();
    // Keeps the iris, pupil and glint between the lids when the eye is narrower than the iris.
    canvas.setClipPath(white, Qt::IntersectClip);
    canvas.fillPath(circle(e, 0.085), argb(0xFF6B4A32));
    canvas.fillPath(circle(e, 0.04), argb(0xFF1E1714));
    canvas.fillPath(circle(e + QPointF(-0.028, -0.03), 0.016), argb(kWhite));
    canvas.restore();
    // Stroked after the clip is lifted, as otherwise the outer half of the line would be cut off.
    canvas.strokePath(white, QPen(argb(0x80704A36), 0.012));
    QPainterPath brow;
    brow.moveTo(e.x() - 0.25 * f, e.y() - 0.17);
    brow.lineTo(e.x() - 0.25 * f, e.y() - 0.225);
    brow.quadTo(e.x() + 0.07 * f, e.y() - 0.32, e.x() + 0.29 * f, e.y() - 0.19);
    brow.quadTo(e.x() + 0.07 * f, e.y() - 0.25, e.x() - 0.25 * f, e.y() - 0.17);
    brow.closeSubpath();
    canvas.fillPath(brow, hair);
  }
  const QPointF n = local.nose;
  QPainterPath nose;
  nose.moveTo(n.x() - 0.12, n.y() - 0.04);
  nose.quadTo(n.x(), n.y() + 0.08, n.x() + 0.12, n.y() - 0.04);
  canvas.strokePath(nose, QPen(argb(0xFFC98F6B), 0.05, Qt::SolidLine, Qt::RoundCap));
  canvas.fillPath(closedPath(local.lips), argb(0xFFC0675F));
  canvas.restore();
}

}  // namespace kelvo
