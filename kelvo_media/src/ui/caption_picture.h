// The caption strip: the band along the bottom of a video in which one
// caption is drawn as white text in a dark rounded box, and its picture as
// TGA bytes for FFmpeg.
//
// For a video of w × h pixels the text size is s = min(w, h) / 18: the strip
// holds three lines at line height 1.25, the box's inner margin above and
// below, a small reserve and a bottom margin of 8 % of the video height.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace kelvo {

int captionStripHeight(int w, int h);
int captionStripTop(int w, int h);

// Where a caption goes in its strip: its lines (at most three, the last
// ending in "…" when the text does not fit) and its box, in strip pixels.
struct CaptionLayout {
  QStringList lines;
  QRectF box;
  double margin = 0;  // the box's inner margin and corner radius
};

// The layout of `text` (not trimmed) for a video of w × h; no lines and an
// empty box when the trimmed text is empty.
CaptionLayout captionLayout(const QString& text, int w, int h);

// The TGA bytes of a transparent w × strip-height picture with the caption
// drawn in it; the text of white space only gives the blank strip. Drawn
// off the application thread. Throws std::runtime_error "Could not draw the
// caption." when the picture cannot be made.
QCoro::Task<QByteArray> captionPicture(QString text, int w, int h);

}  // namespace kelvo
