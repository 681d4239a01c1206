/*
 * Turns one seed colour into a full set of theme colours for light or dark, and blends two such
 * sets. The seed gives only its hue, from which fromSeed builds five palettes beside a fixed one
 * for errors. A Resolver then looks up a role's row in ruleOf, finds the tone of the role it lies
 * on, if it has one, and shifts its own starting tone when the contrast falls short. Settled tones
 * stay in the Resolver, so roles can be asked for in any order. Tone and palette together give the
 * final colour.
 */
#include "color_scheme.h"

#include "hct.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace kelvo {

namespace {

// A palette of one hue and chroma; a tone answers the colour at that tone.
struct TonalPalette {
  double hue;
  double chroma;
  QRgb tone(double t) const { return Hct::from(hue, chroma, t).toArgb(); }
};

struct Palettes {
  TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

// Brings an angle into the range from 0 up to 360. std::fmod keeps the sign of its input, so a
// negative remainder gets a full turn added: 390 becomes 30, and -30 becomes 330.
double sanitizeDegrees(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  return degrees < 0 ? degrees + 360.0 : degrees;
}

// Contrast of two tones, and the tones that reach a ratio (-1: none).
double ratioOfYs(double y1, double y2) {
  const double lighter = std::max(y1, y2);
  const double darker = lighter == y2 ? y1 : y2;
  // The 5 on both sides keeps the divisor above zero for black and bounds the ratio: Y 100 against
  // Y 0 gives 105 / 5 = 21, and equal values give 1.
  return (lighter + 5.0) / (darker + 5.0);
}
double ratioOfTones(double a, double b) {
  a = std::clamp(a, 0.0, 100.0);
  b = std::clamp(b, 0.0, 100.0);
  return ratioOfYs(yFromLstar(a), yFromLstar(b));
}
// Solves the contrast formula for the lighter side and answers -1 when the tone needed would pass
// 100. For a dark Y of 0 and a ratio of 4.5, the light Y is 4.5 * 5 - 5 = 17.5.
double lighter(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double darkY = yFromLstar(tone);
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double real = ratioOfYs(lightY, darkY);
  if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
  const double answer = lstarFromY(lightY) + 0.4;
  return answer < 0 || answer > 100 ? -1 : answer;
}
// Solves the same formula for the darker side. A light Y of 100 at ratio 4.5 gives 105 / 4.5 - 5,
// about 18.3. A light Y of 11.25 at ratio 7 would need about -2.7, which no tone has, so the
// answer is -1.
double darker(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double lightY = yFromLstar(tone);
  const double darkY = ((lightY + 5.0) / ratio) - 5.0;
  const double real = ratioOfYs(lightY, darkY);
  if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
  const double answer = lstarFromY(darkY) - 0.4;
  return answer < 0 || answer > 100 ? -1 : answer;
}
double lighterUnsafe(double tone, double ratio) {
  const double t = lighter(tone, ratio);
  return t < 0.0 ? 100.0 : t;
}
double darkerUnsafe(double tone, double ratio) {
  const double t = darker(tone, ratio);
  return t < 0.0 ? 0.0 : t;
}
bool prefersLightForeground(double tone) { return std::floor(tone + 0.5) < 60.0; }

// The tone of a foreground that reaches `ratio` against a background tone.
double foregroundTone(double bgTone, double ratio) {
  // Where a side cannot reach the ratio, its candidate is plain 100 or 0, so the contrast really
  // achieved is measured before choosing. For a background of 40 and a ratio of 7, white gives
  // about 6.5 and black about 3.3: neither is enough, and white wins as the better one.
  const double lighterTone = lighterUnsafe(bgTone, ratio);
  const double darkerTone = darkerUnsafe(bgTone, ratio);
  const double lighterRatio = ratioOfTones(lighterTone, bgTone);
  const double darkerRatio = ratioOfTones(darkerTone, bgTone);
  if (prefersLightForeground(bgTone)) {
    // Two near-equal failures still go to the light tone. The darker one wins here only when the
    // lighter misses the ratio and the darker either reaches it or is better by at least 0.1.
    const bool negligible = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighterTone : darkerTone;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

enum class Role {
  Background, OnBackground, Surface, SurfaceDim, SurfaceBright, SurfaceContainerLowest, SurfaceContainerLow,
  SurfaceContainer, SurfaceContainerHigh, SurfaceContainerHighest, OnSurface, SurfaceVariant, OnSurfaceVariant,
  InverseSurface, InverseOnSurface, Outline, OutlineVariant, Shadow, Scrim, SurfaceTint,
  Primary, OnPrimary, PrimaryContainer, OnPrimaryContainer, InversePrimary,
  Secondary, OnSecondary, SecondaryContainer, OnSecondaryContainer,
  Tertiary, OnTertiary, TertiaryContainer, OnTertiaryContainer,
  Error, OnError, ErrorContainer, OnErrorContainer,
};

enum class Pal { Primary, Secondary, Tertiary, Neutral, NeutralVariant, Error };

// A pair of roles that keep a tone distance; the container is the one
// nearer to the background.
struct TonePair {
  Role nearer;
  Role farther;
  double delta;
};

// One role: its palette, its tones in light and dark, whether it is a
// background for others, the role it must contrast with and the ratio it
// needs at normal contrast.
struct RoleRule {
  Pal palette;
  double light;
  double dark;
  bool isBackground = false;
  std::optional<Role> against;  // the highest surface when `againstHighest`
  bool againstHighest = false;
  double ratio = 0;
  std::optional<TonePair> pair;
};

// Fields left off a row take their defaults: no background, no pair. Two things must hold when
// rows change. A row with a pair also needs a background, since solve dereferences it, and the
// chain of backgrounds must not loop, since tone follows it recursively. Both halves of a pair
// must also name the same background, or each would be solved against a different partner tone.
RoleRule ruleOf(Role role) {
  using R = Role;
  const TonePair primaryPair{R::PrimaryContainer, R::Primary, 10};
  const TonePair secondaryPair{R::SecondaryContainer, R::Secondary, 10};
  const TonePair tertiaryPair{R::TertiaryContainer, R::Tertiary, 10};
  const TonePair errorPair{R::ErrorContainer, R::Error, 10};
  switch (role) {
    case R::Background: return {Pal::Neutral, 98, 6, true};
    case R::OnBackground: return {Pal::Neutral, 10, 90, false, R::Background, false, 4.5};
    case R::Surface: return {Pal::Neutral, 98, 6, true};
    case R::SurfaceDim: return {Pal::Neutral, 87, 6, true};
    case R::SurfaceBright: return {Pal::Neutral, 98, 24, true};
    case R::SurfaceContainerLowest: return {Pal::Neutral, 100, 4, true};
    case R::SurfaceContainerLow: return {Pal::Neutral, 96, 10, true};
    case R::SurfaceContainer: return {Pal::Neutral, 94, 12, true};
    case R::SurfaceContainerHigh: return {Pal::Neutral, 92, 17, true};
    case R::SurfaceContainerHighest: return {Pal::Neutral, 90, 22, true};
    case R::OnSurface: return {Pal::Neutral, 10, 90, false, {}, true, 7};
    case R::SurfaceVariant: return {Pal::NeutralVariant, 90, 30, true};
    case R::OnSurfaceVariant: return {Pal::NeutralVariant, 30, 80, false, {}, true, 4.5};
    case R::InverseSurface: return {Pal::Neutral, 20, 90};
    case R::InverseOnSurface: return {Pal::Neutral, 95, 20, false, R::InverseSurface, false, 7};
    case R::Outline: return {Pal::NeutralVariant, 50, 60, false, {}, true, 3};
    case R::OutlineVariant: return {Pal::NeutralVariant, 80, 30, false, {}, true, 1};
    case R::Shadow: return {Pal::Neutral, 0, 0};
    case R::Scrim: return {Pal::Neutral, 0, 0};
    case R::SurfaceTint: return {Pal::Primary, 40, 80, true};
    case R::Primary: return {Pal::Primary, 40, 80, true, {}, true, 4.5, primaryPair};
    case R::OnPrimary: return {Pal::Primary, 100, 20, false, R::Primary, false, 7};
    case R::PrimaryContainer: return {Pal::Primary, 90, 30, true, {}, true, 1, primaryPair};
    case R::OnPrimaryContainer: return {Pal::Primary, 30, 90, false, R::PrimaryContainer, false, 4.5};
    case R::InversePrimary: return {Pal::Primary, 80, 40, false, R::InverseSurface, false, 4.5};
    case R::Secondary: return {Pal::Secondary, 40, 80, true, {}, true, 4.5, secondaryPair};
    case R::OnSecondary: return {Pal::Secondary, 100, 20, false, R::Secondary, false, 7};
    case R::SecondaryContainer: return {Pal::Secondary, 90, 30, true, {}, true, 1, secondaryPair};
    case R::OnSecondaryContainer: return {Pal::Secondary, 30, 90, false, R::SecondaryContainer, false, 4.5};
    case R::Tertiary: return {Pal::Tertiary, 40, 80, true, {}, true, 4.5, tertiaryPair};
    case R::OnTertiary: return {Pal::Tertiary, 100, 20, false, R::Tertiary, false, 7};
    case R::TertiaryContainer: return {Pal::Tertiary, 90, 30, true, {}, true, 1, tertiaryPair};
    case R::OnTertiaryContainer: return {Pal::Tertiary, 30, 90, false, R::TertiaryContainer, false, 4.5};
    case R::Error: return {Pal::Error, 40, 80, true, {}, true, 4.5, errorPair};
    case R::OnError: return {Pal::Error, 100, 20, false, R::Error, false, 7};
    case R::ErrorContainer: return {Pal::Error, 90, 30, true, {}, true, 1, errorPair};
    case R::OnErrorContainer: return {Pal::Error, 30, 90, false, R::ErrorContainer, false, 4.5};
  }
  return {Pal::Neutral, 50, 50};
}

// Works out tones on demand for one set of palettes and one brightness. A request for a colour
// goes to tone, which calls solve on a miss, and solve goes back to tone for the background, so
// one request may settle several roles.
class Resolver {
 public:
  Resolver(const Palettes& palettes, bool dark) : palettes_(palettes), dark_(dark) {}

  QColor color(Role role) { return QColor::fromRgb(palette(ruleOf(role).palette).tone(tone(role))); }

 private:
  const TonalPalette& palette(Pal p) const {
    switch (p) {
      case Pal::Primary: return palettes_.primary;
      case Pal::Secondary: return palettes_.secondary;
      case Pal::Tertiary: return palettes_.tertiary;
      case Pal::Neutral: return palettes_.neutral;
      case Pal::NeutralVariant: return palettes_.neutralVariant;
      case Pal::Error: return palettes_.error;
    }
    return palettes_.neutral;
  }

  double initialTone(Role role) const {
    const RoleRule rule = ruleOf(role);
    return dark_ ? rule.dark : rule.light;
  }

  std::optional<Role> backgroundOf(const RoleRule& rule) const {
    // `againstHighest` wins over `against`. SurfaceDim at 87 is the darkest surface in light and
    // SurfaceBright at 24 the lightest in dark, the inverse surface aside, so dark text in light
    // or light text in dark has at least as much contrast on the others.
    if (rule.againstHighest) return dark_ ? Role::SurfaceBright : Role::SurfaceDim;
    return rule.against;
  }

  double tone(Role role) {
    if (auto found = tones_.find(role); found != tones_.end()) return found->second;
    const double answer = solve(role);
    tones_[role] = answer;
    return answer;
  }

  double solve(Role role) {
    const RoleRule rule = ruleOf(role);
    const auto background = backgroundOf(rule);
    if (rule.pair) return solvePair(role, *rule.pair, *background);

    double answer = initialTone(role);
    // Roles with no background, such as Surface or Shadow, take the table's tone as it is. This is
    // also what ends the recursion through tone.
    if (!background) return answer;
    const double bgTone = tone(*background);
    // A starting tone that meets the ratio is left alone. OnBackground in light, 10 on 98, gives
    // about 16 where 4.5 is needed and stays; OnPrimary in light, 100 on 40, misses its 7 and is
    // worked out anew.
    if (ratioOfTones(bgTone, answer) < rule.ratio) answer = foregroundTone(bgTone, rule.ratio);
    if (rule.isBackground && 50 <= answer && answer < 60) {
      answer = ratioOfTones(49, bgTone) >= rule.ratio ? 49 : 60;
    }
    return answer;
  }

  // Two roles that keep a distance of `delta` tones: both first reach their
  // own contrast, then the farther one moves away, then the nearer one.
  double solvePair(Role role, const TonePair& pair, Role background) {
    const double bgTone = tone(background);
    // The direction from the nearer role to the farther one: lighter in dark, darker in light.
    // Multiplying by it makes a gap in the right order positive, as in (40 - 90) * -1 = 50 for
    // Primary and its container in light.
    const double expansion = dark_ ? 1 : -1;
    const double nContrast = ruleOf(pair.nearer).ratio;
    const double fContrast = ruleOf(pair.farther).ratio;
    // The partner's tone starts from the table and not from a call to tone, which would send the
    // two halves into each other without end.
    const double nInitial = initialTone(pair.nearer);
    const double fInitial = initialTone(pair.farther);
    double nTone = ratioOfTones(bgTone, nInitial) >= nContrast ? nInitial : foregroundTone(bgTone, nContrast);
    double fTone = ratioOfTones(bgTone, fInitial) >= fContrast ? fInitial : foregroundTone(bgTone, fContrast);
    // The nearer role gives way only when the farther one hits the end of the scale. In light with
    // a delta of 10, tones 5 and 3 are too close: the farther is clamped from -5 to 0, the gap is
    // still 5, and the nearer moves to 10.
    if ((fTone - nTone) * expansion < pair.delta) {
      fTone = std::clamp(nTone + pair.delta * expansion, 0.0, 100.0);
      if ((fTone - nTone) * expansion < pair.delta) nTone = std::clamp(fTone - pair.delta * expansion, 0.0, 100.0);
    }
    // Tones 50 to 59 are avoided: the nearer role moves out of them with
    // the farther one; a farther role alone moves just itself.
    if (50 <= nTone && nTone < 60) {
      // With a delta of 10, a nearer tone of 55 becomes 60 in dark and pushes the farther one to
      // at least 70; in light it becomes 49 and the farther one at most 39.
      if (expansion > 0) {
        nTone = 60;
        fTone = std::max(fTone, nTone + pair.delta * expansion);
      } else {
        nTone = 49;
        fTone = std::min(fTone, nTone + pair.delta * expansion);
      }
    } else if (50 <= fTone && fTone < 60) {
      fTone = expansion > 0 ? 60 : 49;
    }
    return role == pair.nearer ? nTone : fTone;
  }

  // Held by reference, so the palettes must outlive the resolver. fromSeed keeps both as locals,
  // with the palettes declared first.
  const Palettes& palettes_;
  bool dark_;
  std::map<Role, double> tones_;
};

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  // Halves round away from zero, so 10 to 21 at t = 0.5 gives 16. With t outside 0 to 1 a channel
  // can leave 0 to 255, which makes the QColor invalid.
  auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

template <class F>
void forEachRole(ColorScheme& out, const ColorScheme& a, const ColorScheme& b, F&& f) {
  // The list is kept by hand: a colour added to ColorScheme but not here stays a default, invalid
  // QColor in what lerp returns.
  QColor ColorScheme::* const members[] = {
      &ColorScheme::primary, &ColorScheme::onPrimary, &ColorScheme::primaryContainer,
      &ColorScheme::onPrimaryContainer, &ColorScheme::inversePrimary, &ColorScheme::secondary,
      &ColorScheme::onSecondary, &ColorScheme::secondaryContainer, &ColorScheme::onSecondaryContainer,
      &ColorScheme::tertiary, &ColorScheme::onTertiary, &ColorScheme::tertiaryContainer,
      &ColorScheme::onTertiaryContainer, &ColorScheme::error, &ColorScheme::onError, &ColorScheme::errorContainer,
      &ColorScheme::onErrorContainer, &ColorScheme::background, &ColorScheme::onBackground, &ColorScheme::surface,
      &ColorScheme::onSurface, &ColorScheme::surfaceVariant, &ColorScheme::onSurfaceVariant,
      &ColorScheme::surfaceDim, &ColorScheme::surfaceBright, &ColorScheme::surfaceContainerLowest,
      &ColorScheme::surfaceContainerLow, &ColorScheme::surfaceContainer, &ColorScheme::surfaceContainerHigh,
      &ColorScheme::surfaceContainerHighest, &ColorScheme::inverseSurface, &ColorScheme::onInverseSurface,
      &ColorScheme::outline, &ColorScheme::outlineVariant, &ColorScheme::shadow, &ColorScheme::scrim,
      &ColorScheme::surfaceTint};
  for (auto member : members) out.*member = f(a.*member, b.*member);
}

}  // namespace

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness) {
  const Hct source = Hct::fromArgb(seed);
  // The seed's chroma and tone are dropped, so two seeds of the same hue yield the same scheme.
  const double hue = source.hue();
  // Filled by position, in the member order of Palettes, each entry being hue, then chroma. The
  // tertiary hue is wrapped after its turn, so a seed hue of 330 gives 30.
  const Palettes palettes{{hue, 36.0}, {hue, 16.0}, {sanitizeDegrees(hue + 60.0), 24.0},
                          {hue, 6.0},  {hue, 8.0},  {25.0, 84.0}};
  Resolver r(palettes, brightness == Brightness::Dark);
  using R = Role;
  ColorScheme s;
  s.brightness = brightness;
  s.primary = r.color(R::Primary);
  s.onPrimary = r.color(R::OnPrimary);
  s.primaryContainer = r.color(R::PrimaryContainer);
  s.onPrimaryContainer = r.color(R::OnPrimaryContainer);
  s.inversePrimary = r.color(R::InversePrimary);
  s.secondary = r.color(R::Secondary);
  s.onSecondary = r.color(R::OnSecondary);
  s.secondaryContainer = r.color(R::SecondaryContainer);
  s.onSecondaryContainer = r.color(R::OnSecondaryContainer);
  s.tertiary = r.color(R::Tertiary);
  s.onTertiary = r.color(R::OnTertiary);
  s.tertiaryContainer = r.color(R::TertiaryContainer);
  s.onTertiaryContainer = r.color(R::OnTertiaryContainer);
  s.error = r.color(R::Error);
  s.onError = r.color(R::OnError);
  s.errorContainer = r.color(R::ErrorContainer);
  s.onErrorContainer = r.color(R::OnErrorContainer);
  s.background = r.color(R::Background);
  s.onBackground = r.color(R::OnBackground);
  s.surface = r.color(R::Surface);
  s.onSurface = r.color(R::OnSurface);
  s.surfaceVariant = r.color(R::SurfaceVariant);
  s.onSurfaceVariant = r.color(R::OnSurfaceVariant);
  s.surfaceDim = r.color(R::SurfaceDim);
  s.surfaceBright = r.color(R::SurfaceBright);
  s.surfaceContainerLowest = r.color(R::SurfaceContainerLowest);
  s.surfaceContainerLow = r.color(R::SurfaceContainerLow);
  s.surfaceContainer = r.color(R::SurfaceContainer);
  s.surfaceContainerHigh = r.color(R::SurfaceContainerHigh);
  s.surfaceContainerHighest = r.color(R::SurfaceContainerHighest);
  s.inverseSurface = r.color(R::InverseSurface);
  s.onInverseSurface = r.color(R::InverseOnSurface);
  s.outline = r.color(R::Outline);
  s.outlineVariant = r.color(R::OutlineVariant);
  s.shadow = r.color(R::Shadow);
  s.scrim = r.color(R::Scrim);
  s.surfaceTint = r.color(R::SurfaceTint);
  return s;
}

ColorScheme ColorScheme::lerp(const ColorScheme& a, const ColorScheme& b, double t) {
  ColorScheme out;
  out.brightness = b.brightness;
  forEachRole(out, a, b, [t](const QColor& x, const QColor& y) { return lerpColor(x, y, t); });
  return out;
}

}  // namespace kelvo
