// A decoded video frame as a picture in the colours FFmpeg gives the same
// frame: the frame's YUV planes converted with the matrix and range the
// stream is tagged with, and FFmpeg's own choice where it is untagged
// (BT.601, limited range, whatever the picture's size). Qt's own
// conversion picks by the back end's guesses instead (BT.709 for an
// untagged HD picture on the GPU path, BT.601 for everything on the CPU
// path), so reds turn orange and cyans blue.
#pragma once

#include "stream_probe.h"

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <optional>

namespace kelvo {

struct FrameColours {
  YuvMatrix matrix = YuvMatrix::bt601;
  bool fullRange = false;
  friend bool operator==(const FrameColours&, const FrameColours&) = default;
};

// The colours to decode with: the file's tags when it was probed (`probed`),
// FFmpeg's defaults for what it leaves untagged; without a probe (a stream
// from the network), what the back end tells of the frames.
FrameColours frameColours(const std::optional<StreamFacts>& probed, const QVideoFrameFormat& format);

// The frame's picture, turned and mirrored as the frame is marked (as
// QVideoFrame::toImage does). Frames that are not YUV come from toImage.
QImage framePicture(const QVideoFrame& frame, const FrameColours& colours);

}  // namespace kelvo
