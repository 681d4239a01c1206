// The one bound on decoding a picture, wherever the program decodes one
// (the viewer, the tiles, Copy, the photo editor, the photo search). Qt's
// readers refuse by default any picture over 128 MB decoded, about 33
// million pixels: less than a 48 MP camera's photo.
#pragma once

#include <QtGlobal>

namespace kelvo {

// The most pixels a picture decoded whole may have: a 200 MP camera's photo.
inline constexpr qint64 kPicturePixelsLimit = 200'000'000;
// What one pixel of it takes decoded (8 bits to a channel, four channels).
inline constexpr qint64 kPictureBytesPerPixel = 4;

// Sets Qt's readers to that bound. The first call does it; the program's
// entry makes it before anything decodes, and every reader of a photo
// calls it again before it reads, so a part used on its own follows it too.
void boundPictureDecoding();

}  // namespace kelvo
