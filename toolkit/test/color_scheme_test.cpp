// The tonal-spot scheme and the HCT colour space against reference figures
// computed once with a public implementation of the same algorithm
// (tools/color_scheme_references.mjs).
#include "color_scheme.h"
#include "hct.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace kelvo {
namespace {

// A file that cannot be opened gives an empty object after the failed expectation. The tests
// therefore check the size of what they read before looping, or they would pass without comparing
// anything.
QJsonObject references() {
  QFile file(QStringLiteral(KELVO_TOOLKIT_TEST_DATA "/color_scheme_references.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(file.readAll()).object();
}

// Base 16 accepts the 0x prefix. Text that does not parse gives 0, as no error flag is asked for.
QRgb hexOf(const QJsonValue& v) { return static_cast<QRgb>(v.toString().toUInt(nullptr, 16)); }

// Gives the spelling used in the reference file: eight upper-case digits after a lower-case
// prefix. 0xff3d5afe first becomes 0XFF3D5AFE, then the prefix is turned back to give 0xFF3D5AFE.
QString hexText(QRgb argb) { return QStringLiteral("0x%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")); }

// The keys are the names in the reference file, which differ from the member in one case:
// inverseOnSurface stands for onInverseSurface. A role added here needs its figure in the file
// too, because the test compares the two counts.
std::map<QString, QColor> rolesOf(const ColorScheme& s) {
  return {{"primary", s.primary}, {"onPrimary", s.onPrimary}, {"primaryContainer", s.primaryContainer},
          {"onPrimaryContainer", s.onPrimaryContainer}, {"inversePrimary", s.inversePrimary},
          {"secondary", s.secondary}, {"onSecondary", s.onSecondary}, {"secondaryContainer", s.secondaryContainer},
          {"onSecondaryContainer", s.onSecondaryContainer}, {"tertiary", s.tertiary}, {"onTertiary", s.onTertiary},
          {"tertiaryContainer", s.tertiaryContainer}, {"onTertiaryContainer", s.onTertiaryContainer},
          {"error", s.error}, {"onError", s.onError}, {"errorContainer", s.errorContainer},
          {"onErrorContainer", s.onErrorContainer}, {"background", s.background}, {"onBackground", s.onBackground},
          {"surface", s.surface}, {"onSurface", s.onSurface}, {"surfaceVariant", s.surfaceVariant},
          {"onSurfaceVariant", s.onSurfaceVariant}, {"surfaceDim", s.surfaceDim}, {"surfaceBright", s.surfaceBright},
          {"surfaceContainerLowest", s.surfaceContainerLowest}, {"surfaceContainerLow", s.surfaceContainerLow},
          {"surfaceContainer", s.surfaceContainer}, {"surfaceContainerHigh", s.surfaceContainerHigh},
          {"surfaceContainerHighest", s.surfaceContainerHighest}, {"inverseSurface", s.inverseSurface},
          {"inverseOnSurface", s.onInverseSurface}, {"outline", s.outline}, {"outlineVariant", s.outlineVariant},
          {"shadow", s.shadow}, {"scrim", s.scrim}, {"surfaceTint", s.surfaceTint}};
}

TEST(ColorScheme, EveryRoleOfThreeSeedsMatchesTheReferencesInLightAndDark) {
  const QJsonArray seeds = references().value(QStringLiteral("seeds")).toArray();
  // Three seeds, each in light and in dark, make six entries.
  ASSERT_EQ(seeds.size(), 6);
  for (const QJsonValue& entry : seeds) {
    const QJsonObject o = entry.toObject();
    const QRgb seed = hexOf(o.value(QStringLiteral("seed")));
    const bool dark = o.value(QStringLiteral("dark")).toBool();
    const ColorScheme scheme = ColorScheme::fromSeed(seed, dark ? Brightness::Dark : Brightness::Light);
    const auto roles = rolesOf(scheme);
    const QJsonObject expected = o.value(QStringLiteral("colours")).toObject();
    // The loop below walks the expected names alone, so a role the file lacks would go unnoticed.
    // Equal counts, together with every expected name being found, mean that both sets of names
    // are the same.
    ASSERT_EQ(static_cast<std::size_t>(expected.size()), roles.size());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      const auto found = roles.find(it.key());
      // Must stop the test here, since the next step reads through the iterator.
      ASSERT_NE(found, roles.end()) << it.key().toStdString();
      // Compared as text, so a mismatch prints both colours in readable hex.
      EXPECT_EQ(hexText(found->second.rgba()), it.value().toString())
          << hexText(seed).toStdString() << (dark ? " dark " : " light ") << it.key().toStdString();
    }
  }
}

// The probes come in two kinds. One with a "solved" entry goes from hue, chroma and tone to a
// colour, which must match exactly; the others go from a colour to its three coordinates, which
// may differ by a millionth.
TEST(Hct, CoordinatesAndSolvedColoursMatchTheReferences) {
  const QJsonArray probes = references().value(QStringLiteral("hct")).toArray();
  ASSERT_FALSE(probes.isEmpty());
  for (const QJsonValue& entry : probes) {
    const QJsonObject o = entry.toObject();
    if (o.contains(QStringLiteral("solved"))) {
      const Hct solved = Hct::from(o.value(QStringLiteral("hue")).toDouble(), o.value(QStringLiteral("chroma")).toDouble(),
                                   o.value(QStringLiteral("tone")).toDouble());
      EXPECT_EQ(hexText(solved.toArgb()), o.value(QStringLiteral("solved")).toString());
    } else {
      const Hct hct = Hct::fromArgb(hexOf(o.value(QStringLiteral("argb"))));
      EXPECT_NEAR(hct.hue(), o.value(QStringLiteral("hue")).toDouble(), 1e-6);
      EXPECT_NEAR(hct.chroma(), o.value(QStringLiteral("chroma")).toDouble(), 1e-6);
      EXPECT_NEAR(hct.tone(), o.value(QStringLiteral("tone")).toDouble(), 1e-6);
    }
  }
}

TEST(ColorScheme, LerpEndsAtBothSchemesAndTakesTheTargetBrightness) {
  const ColorScheme light = ColorScheme::fromSeed(0xFF3D5AFE, Brightness::Light);
  const ColorScheme dark = ColorScheme::fromSeed(0xFF3D5AFE, Brightness::Dark);
  // The ends must give the exact colours back, with no rounding drift from the blend.
  EXPECT_EQ(ColorScheme::lerp(light, dark, 0).surface, light.surface);
  EXPECT_EQ(ColorScheme::lerp(light, dark, 1).surface, dark.surface);
  const ColorScheme half = ColorScheme::lerp(light, dark, 0.5);
  // Brightness has no halfway value; at 0.5 the blend already reports the target's.
  EXPECT_TRUE(half.isDark());
  // Channels are whole numbers while the mean can end in a half, hence the tolerance: for reds of
  // 251 and 18 the mean is 134.5, and both 134 and 135 pass.
  EXPECT_NEAR(half.surface.red(), (light.surface.red() + dark.surface.red()) / 2.0, 1.0);
}

}  // namespace
}  // namespace kelvo
