// What the camera settings screen writes: the named frame colours and the
// cards' summaries and value texts.
#pragma once

#include "services/camera_enums.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kelvo {

struct FrameColourName {
  const char* name;
  std::uint32_t argb;
};

inline constexpr std::uint32_t kTanArgb = 0xFFF5D3A3;

inline constexpr std::array<FrameColourName, 13> kFrameColours{{
    {"Tan", kTanArgb},
    {"Black", 0xFF000000},
    {"White", 0xFFFFFFFF},
    {"Green", 0xFF43A047},
    {"Magenta", 0xFFD81B60},
    {"Yellow", 0xFFFFC400},
    {"Orange", 0xFFF4511E},
    {"Sky", 0xFF4FC3F7},
    {"Navy", 0xFF1A237E},
    {"Teal", 0xFF00897B},
    {"Lavender", 0xFFB39DDB},
    {"Rose", 0xFFF8BBD0},
    {"Slate", 0xFF546E7A},
}};

// The stored frame colour as ARGB, tan when none is stored.
std::uint32_t currentFrameArgb(std::optional<std::uint32_t> stored);
// The name of the first named colour equal to `argb`; none for a custom one.
std::optional<QString> frameColourName(std::uint32_t argb);

// What the Interface card's summary is made of.
struct InterfaceFacts {
  CameraInterfaceStyle style;
  CameraSecondIcon secondIcon;
  std::optional<std::uint32_t> frameColour;
  int transparency;
  bool electricEye;
};
// "Simple · Tan frame · electric eye on", "Legacy (double tap) · Custom
// frame, 90% see-through · electric eye off".
QString interfaceSummary(const InterfaceFacts& facts);

// The transparency row's value text for a step (0..9): "Solid" at 0, else
// the step as tens while it is being changed, the stored percentage
// otherwise, then "% see-through".
QString transparencyText(int step, bool changing, int storedPercent);

// The Dual video card's summary.
QString dualSummary(std::optional<bool> supported, bool on);

// The colour of a hue on the custom colour slider (saturation 0.6, value
// 0.95, opaque).
QColor hueColour(int hue);

}  // namespace kelvo
