// How well what a widget draws reads against what lies under it, from the
// pixels the user sees: the area's background is its most common colour,
// its ink the pixel that differs most from it, and the two are compared by
// their contrast ratio (1 to 21, the relative-luminance ratio of the web's
// accessibility guidelines).
//
//   const Ink ink = inkOf(seenOf(titleLabel));
//   EXPECT_GE(ink.contrast, 4.5);
#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>

class QWidget;

namespace kelvo::testing {

struct Ink {
  QColor background;
  QColor ink;
  double contrast = 1;
};

double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& a, const QColor& b);
Ink inkOf(const QImage& area);
// The window's pixels under `widget` (its own drawing over its parents').
QImage seenOf(const QWidget* widget);
// Every enabled label under `root` shown whole on screen whose text reads
// at less than `least`, as "text: contrast (ink on background)" lines; how
// many labels were read goes to *read. (A disabled control's text is meant
// to be faint.)
QStringList faintTexts(const QWidget* root, double least, int* read = nullptr);

}  // namespace kelvo::testing
