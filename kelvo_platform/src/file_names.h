// File names as the file system counts them, and names cut to fit.
#pragma once

#include <QString>

namespace kelvo {

// The longest file name the file systems we run on hold: 255 bytes of the
// encoded name here, 255 UTF-16 units on Windows.
inline constexpr qsizetype kLongestFileName = 255;

// The length of `name` as the file system counts it: the larger of its
// encoded bytes and its UTF-16 units, so a name that fits fits on both.
qsizetype fileNameLength(const QString& name);

// The longest start of `text` that ends between two characters as the user
// sees them (never inside a letter with its marks, or inside an emoji) and
// whose fileNameLength is at most `room`.
QString cutToFit(const QString& text, qsizetype room);

// `stem`, `marker` and `extension` joined, the stem cut so that the whole
// takes at most `room` (as fileNameLength counts). An extension that would
// leave the stem less than half the room is cut as part of the stem, so the
// marker always stays whole.
QString fittedName(const QString& stem, const QString& marker, const QString& extension, qsizetype room);

}  // namespace kelvo
