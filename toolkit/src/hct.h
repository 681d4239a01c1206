// The HCT colour space (hue and chroma of CAM16 under standard viewing
// conditions, tone = CIE L*), and the solver that finds the sRGB colour of a
// hue, chroma and tone, giving up chroma when the colour is out of gamut.
#pragma once

#include <QRgb>

namespace kelvo {

class Hct {
 public:
  // The HCT coordinates of an opaque sRGB colour (alpha is ignored).
  static Hct fromArgb(QRgb argb);
  // The sRGB colour nearest to hue (degrees), chroma and tone (0..100),
  // keeping hue and tone and reducing chroma where the gamut requires.
  static Hct from(double hue, double chroma, double tone);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  QRgb toArgb() const { return argb_; }

 private:
  Hct(double hue, double chroma, double tone, QRgb argb) : hue_(hue), chroma_(chroma), tone_(tone), argb_(argb) {}
  double hue_;
  double chroma_;
  double tone_;
  QRgb argb_;
};

// L* <-> relative luminance Y (0..100), as the contrast rules use them.
double yFromLstar(double lstar);
double lstarFromY(double y);

}  // namespace kelvo
