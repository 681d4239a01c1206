/*
 * Turns stored camera settings into the wording and slider colour shown on the settings screen,
 * keeping no state between calls. The interface summary chains two lookups: a missing frame colour
 * first becomes tan, then that value is matched by its exact ARGB to find a name.
 */
#include "ui/camera_settings_texts.h"

namespace kelvo {

std::uint32_t currentFrameArgb(std::optional<std::uint32_t> stored) { return stored.value_or(kTanArgb); }

std::optional<QString> frameColourName(std::uint32_t argb) {
  for (const FrameColourName& colour : kFrameColours) {
    if (colour.argb == argb) return QString::fromLatin1(colour.name);
  }
  return std::nullopt;
}

QString interfaceSummary(const InterfaceFacts& facts) {
  QString text = label(facts.style);
  if (facts.style == CameraInterfaceStyle::legacy) {
    text += QStringLiteral(" (") + label(facts.secondIcon).toLower() + QStringLiteral(")");
  }
  text += QStringLiteral(" · ");
  text += frameColourName(currentFrameArgb(facts.frameColour)).value_or(QStringLiteral("Custom"));
  text += QStringLiteral(" frame");
  if (facts.transparency != 0) text += QStringLiteral(", %1% see-through").arg(facts.transparency);
  text += QStringLiteral(" · electric eye ");
  text += facts.electricEye ? QStringLiteral("on") : QStringLiteral("off");
  return text;
}

QString transparencyText(int step, bool changing, int storedPercent) {
  if (step == 0) return QStringLiteral("Solid");
  // With 35 stored, dragging to step 3 reads 30%; once the change ends, the text shows the stored
  // 35%.
  return QStringLiteral("%1% see-through").arg(changing ? step * 10 : storedPercent);
}

QString dualSummary(std::optional<bool> supported, bool on) {
  // Only a definite no wins here; while support is still unknown, the stored switch decides.
  if (supported.has_value() && !*supported) return QStringLiteral("Not supported on this phone");
  return on ? QStringLiteral("On") : QStringLiteral("Off");
}

QColor hueColour(int hue) { return QColor::fromHsvF(hue / 360.0, 0.6, 0.95, 1.0); }

}  // namespace kelvo
