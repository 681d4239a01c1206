// What the video player reads of a file's first video stream with ffprobe
// and the back end does not say reliably: the rotation tag, the shape of
// the pixels and the colour tags its pictures are decoded with.
#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

// The colour matrix a YUV stream is tagged with.
enum class YuvMatrix { bt601, bt709, fcc, smpte240m, bt2020 };

struct StreamFacts {
  int rotation = 0;         // clockwise degrees: 0, 90, 180 or 270
  double pixelAspect = 1;   // a pixel's width over its height, finite and > 0
  std::optional<YuvMatrix> matrix;  // none when untagged
  std::optional<bool> fullRange;    // none when untagged
};

// From ffprobe's JSON answer: the rotation from the "rotate" tag (clockwise
// degrees) or else the display matrix's "rotation" (counter-clockwise); the
// pixel shape from "sample_aspect_ratio" (square when unknown or absurd);
// the matrix from "color_space" and the range from "color_range" (a "yuvj"
// pixel format is full range). Anything else leaves the defaults.
StreamFacts streamFactsOfProbe(const QByteArray& json);

// The defaults when ffprobe is missing or cannot read the file.
QCoro::Task<StreamFacts> probeStream(QString path);

}  // namespace kelvo
