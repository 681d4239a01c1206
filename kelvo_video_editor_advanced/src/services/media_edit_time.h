// How the media editor page writes times and measures its timeline: the
// page's time text, the ruler's step and labels, and the zoom.
#pragma once

#include "services/media_edit_model.h"

#include <QString>

namespace kelvo {

// Minutes, ":", seconds with one decimal padded to four characters:
// 0:00.0, 0:04.2, 12:34.0. A time not above 0 is 0:00.0.
QString mediaTime(double seconds);

namespace timeline {

inline constexpr double kGutter = 96;
inline constexpr double kRulerHeight = 28;
inline constexpr double kRowPitch = 52;
inline constexpr double kBarHeight = 44;
inline constexpr double kBarOffset = 4;
inline constexpr double kRoomBelow = 8;
inline constexpr double kRoomRight = 160;
inline constexpr double kNarrowestBar = 24;
inline constexpr double kNarrowestCut = 16;
inline constexpr double kHandleWidth = 16;
inline constexpr double kShortestCut = 0.2;
inline constexpr double kInitialPps = 40;
inline constexpr double kLeastPps = 1;
inline constexpr double kMostPps = 160;

// The first of 1, 2, 5, 10, 15, 30, 60, 120, 300 seconds at least 56 pixels
// wide; else 600.
double rulerStep(double pixelsPerSecond);
// A mark's label: minutes, ":", whole seconds padded to two digits (0:30,
// 12:05); marks before the view origin carry "-" and the same form.
QString rulerLabel(double seconds);

// The zoom that fits the project into a viewport: (width - 96 - 32) / span,
// at least 1; 8 for a span of 0 or less. Not capped at 160.
double fitPps(const EditProject& project, double viewportWidth);
// One step in (x 1.5) or out (/ 1.5), clamped to 1..160.
double zoomed(double pixelsPerSecond, bool in);

// The timeline's rows: the main track, one per overlay layer ascending, one
// per audio track in order. -1 for a track not in the project.
int rowCount(const EditProject& project);
int rowOf(const EditProject& project, const EditTrack& track);

}  // namespace timeline
}  // namespace kelvo
