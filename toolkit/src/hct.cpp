/*
 * Turns an sRGB colour into hue, chroma and tone, and finds an 8-bit sRGB colour for a wanted hue,
 * chroma and tone. The forward path is linear RGB, cone responses, then hue and chroma, with the
 * tone taken from luminance alone. The way back first tries an exact inversion by iteration. When
 * that finds no colour in gamut, it searches the slice of the RGB cube that has the wanted
 * luminance for the wanted hue. Both directions share one fixed set of viewing conditions, partly
 * baked into the solver's matrices.
 */
#include "hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kelvo {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

Vec3 multiply(const Vec3& v, const Mat3& m) {
  return {v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2], v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
          v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2]};
}

double signum(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }
double roundHalfUp(double x) { return std::floor(x + 0.5); }
// Brings degrees into 0..360: 725 becomes 5, and -30 becomes 330 because fmod keeps the sign of
// its input.
double sanitizeDegrees(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  return degrees < 0 ? degrees + 360.0 : degrees;
}
// The added four turns keep fmod's input positive, so the result is in 0..2 pi for any angle above
// -8 pi. Differences of two hues stay well inside that.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

double labF(double t) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  // The cube root and the straight line meet at t = 216/24389, which is L* 8. labInvf switches at
  // the same point, so the two stay inverse to each other.
  return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}
double labInvf(double ft) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// sRGB component 0..255 -> linear 0..100, and back (rounded, clamped).
double linearized(double component) {
  const double n = component / 255.0;
  return (n <= 0.040449936 ? n / 12.92 : std::pow((n + 0.055) / 1.055, 2.4)) * 100.0;
}
double trueDelinearized(double linear) {
  const double n = linear / 100.0;
  return (n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055) * 255.0;
}
// The clamp takes up small overshoots the solver lets through, such as a linear 100.01, and tones
// outside 0..100.
int delinearized(double linear) { return std::clamp(static_cast<int>(roundHalfUp(trueDelinearized(linear))), 0, 255); }

QRgb argbFromLinrgb(const Vec3& l) { return qRgb(delinearized(l[0]), delinearized(l[1]), delinearized(l[2])); }

QRgb argbFromLstar(double lstar) {
  // In a grey all three linear channels equal Y, so one value serves them all: L* 50 gives Y 18.42
  // and channel 119.
  const int c = delinearized(yFromLstar(lstar));
  return qRgb(c, c, c);
}

double lstarFromArgb(QRgb argb) {
  const double y = 0.2126 * linearized(qRed(argb)) + 0.7152 * linearized(qGreen(argb)) + 0.0722 * linearized(qBlue(argb));
  return 116.0 * labF(y / 100.0) - 16.0;
}

// The default viewing conditions: D65 white, adapting luminance of a
// mid-grey at 200 lux, background L* 50, average surround.
struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
  Vec3 rgbD;

  static const ViewingConditions& standard() {
    // Computed once, at the first use; later calls read the same constant values.
    static const ViewingConditions conditions = make();
    return conditions;
  }

 private:
  static ViewingConditions make() {
    const Vec3 white = {95.047, 100.0, 108.883};
    const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const double rW = white[0] * 0.401288 + white[1] * 0.650173 + white[2] * -0.051461;
    const double gW = white[0] * -0.250268 + white[1] * 1.204414 + white[2] * 0.045854;
    const double bW = white[0] * -0.002079 + white[1] * 0.048952 + white[2] * 0.953127;
    const double f = 0.8 + surround / 10.0;
    auto lerp = [](double a, double b, double t) { return (1.0 - t) * a + t * b; };
    // With surround 2, f is 1.0 and the first branch gives c = 0.69.
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    ViewingConditions v{};
    v.nc = f;
    v.c = c;
    // Blends full adaptation to the white point (100 / response) with none (1) by the degree d,
    // here about 0.845: red gets about 1.021.
    v.rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    v.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    v.n = yFromLstar(backgroundLstar) / white[1];
    v.z = 1.48 + std::sqrt(v.n);
    v.nbb = 0.725 / std::pow(v.n, 0.2);
    v.ncb = v.nbb;
    Vec3 rgbA{};
    const Vec3 w = {rW, gW, bW};
    for (int i = 0; i < 3; ++i) {
      const double factor = std::pow((v.fl * v.rgbD[i] * w[i]) / 100.0, 0.42);
      rgbA[i] = (400.0 * factor) / (factor + 27.13);
    }
    // White's achromatic response. cam16 divides by it, so white comes out at J = 100. It needs
    // fl, rgbD and nbb, which must be set before.
    v.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * v.nbb;
    v.fLRoot = std::pow(v.fl, 0.25);
    return v;
  }
};

// Hue (degrees) and chroma of a colour in CAM16.
void cam16(QRgb argb, double& hue, double& chroma) {
  const auto& vc = ViewingConditions::standard();
  const double r = linearized(qRed(argb)), g = linearized(qGreen(argb)), b = linearized(qBlue(argb));
  const double x = 0.41233895 * r + 0.35762064 * g + 0.18051042 * b;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = 0.01932141 * r + 0.11916382 * g + 0.95034478 * b;
  const Vec3 cone = {0.401288 * x + 0.650173 * y - 0.051461 * z, -0.250268 * x + 1.204414 * y + 0.045854 * z,
                     -0.002079 * x + 0.048952 * y + 0.953127 * z};
  Vec3 adapted{};
  for (int i = 0; i < 3; ++i) {
    const double d = vc.rgbD[i] * cone[i];
    // The power is taken of the magnitude and the sign put back after, since a negative base with
    // a fractional exponent gives NaN.
    const double af = std::pow((vc.fl * std::abs(d)) / 100.0, 0.42);
    adapted[i] = (signum(d) * 400.0 * af) / (af + 27.13);
  }
  const double rA = adapted[0], gA = adapted[1], bA = adapted[2];
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double bb = (rA + gA - 2.0 * bA) / 9.0;
  const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
  const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
  const double degrees = std::atan2(bb, a) * 180.0 / kPi;
  hue = degrees < 0 ? degrees + 360.0 : (degrees >= 360 ? degrees - 360.0 : degrees);
  const double ac = p2 * vc.nbb;
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
  // A shift by 360 leaves the cosine below unchanged, so findResultByJ gets the same eHue from its
  // unshifted angle.
  const double huePrime = hue < 20.14 ? hue + 360 : hue;
  const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
  const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
  const double t = (p1 * std::sqrt(a * a + bb * bb)) / (u + 0.305);
  const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  chroma = alpha * std::sqrt(j / 100.0);
}

// The solver: linear RGB (0..100) spaces, scaled and discounted for the
// viewing conditions.
constexpr Mat3 kScaledDiscountFromLinrgb = {{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};
// The inverse of the matrix above. Both already contain the cone matrix, rgbD and fl / 100 of the
// standard viewing conditions, so a change in ViewingConditions::make needs both computed anew.
constexpr Mat3 kLinrgbFromScaledDiscount = {{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

// The linear values at which an sRGB channel steps from i to i + 1.
const std::array<double, 255>& criticalPlanes() {
  static const std::array<double, 255> planes = [] {
    std::array<double, 255> p{};
    for (int i = 0; i < 255; ++i) p[i] = linearized(i + 0.5);
    return p;
  }();
  return planes;
}

// The compression cam16 applies, without fl and the division by 100, because the scaled matrix has
// already put them in.
double chromaticAdaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * af / (af + 27.13);
}

// The hue in radians, -pi..pi, by the same formulas as cam16. Compare such hues through
// inCyclicOrder, not with <, because they wrap.
double hueOf(const Vec3& linrgb) {
  const Vec3 sd = multiply(linrgb, kScaledDiscountFromLinrgb);
  const double rA = chromaticAdaptation(sd[0]), gA = chromaticAdaptation(sd[1]), bA = chromaticAdaptation(sd[2]);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// Whether b comes before c when turning upwards from a. For 350, 10 and 30 degrees the distances
// are 20 and 40, so true. When a equals c the answer is false for every b.
bool inCyclicOrder(double a, double b, double c) { return sanitizeRadians(b - a) < sanitizeRadians(c - a); }

// The point on the line from source to target where the given axis has the value coordinate. The
// two must differ on that axis, or this divides by zero. Between two points of equal luminance the
// result keeps that luminance.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
  const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
  return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
          source[2] + (target[2] - source[2]) * t};
}

bool bounded(double x) { return 0.0 <= x && x <= 100.0; }

// The n-th of the 12 edges of the RGB cube crossing the plane of luminance y.
Vec3 nthVertex(double y, int n) {
  const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
  // Edges 0..3 run along red, 4..7 along green, 8..11 along blue; coordA and coordB pick the fixed
  // corner of the other two channels. For y = 50 and n = 4 both are 0, so green is 50 / 0.7152 =
  // 69.9 and the vertex is {0, 69.9, 0}.
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  const Vec3 none = {-1.0, -1.0, -1.0};
  if (n < 4) {
    const double r = (y - coordA * kG - coordB * kB) / kR;
    return bounded(r) ? Vec3{r, coordA, coordB} : none;
  }
  if (n < 8) {
    const double g = (y - coordB * kR - coordA * kB) / kG;
    return bounded(g) ? Vec3{coordB, g, coordA} : none;
  }
  const double b = (y - coordA * kR - coordB * kG) / kB;
  return bounded(b) ? Vec3{coordA, coordB, b} : none;
}

// Finds the two neighbouring vertices of the luminance slice whose hues enclose targetHue,
// narrowing the arc from left to right with each vertex that falls inside it.
void bisectToSegment(double y, double targetHue, Vec3& left, Vec3& right) {
  left = {-1.0, -1.0, -1.0};
  right = left;
  double leftHue = 0.0, rightHue = 0.0;
  bool initialized = false, uncut = true;
  for (int n = 0; n < 12; ++n) {
    const Vec3 mid = nthVertex(y, n);
    if (mid[0] < 0) continue;
    const double midHue = hueOf(mid);
    if (!initialized) {
      left = right = mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    // After the first vertex both ends have the same hue, for which inCyclicOrder is never true;
    // uncut lets the second vertex make the first cut.
    if (uncut || inCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (inCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
}

// Narrows the segment channel by channel until its ends are at most one 8-bit step apart, then
// answers the middle. The luminance holds throughout, so chroma is what gives way.
Vec3 bisectToLimit(double y, double targetHue) {
  Vec3 left, right;
  bisectToSegment(y, targetHue, left, right);
  double leftHue = hueOf(left);
  for (int axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) continue;
    int lPlane, rPlane;
    if (left[axis] < right[axis]) {
      // Plane i lies at channel value i + 0.5, so rounding outwards encloses the segment: 10.2
      // gives plane 9 and 200.7 gives plane 201. The numbers run from -1 to 255.
      lPlane = static_cast<int>(std::floor(trueDelinearized(left[axis]) - 0.5));
      rPlane = static_cast<int>(std::ceil(trueDelinearized(right[axis]) - 0.5));
    } else {
      lPlane = static_cast<int>(std::ceil(trueDelinearized(left[axis]) - 0.5));
      rPlane = static_cast<int>(std::floor(trueDelinearized(right[axis]) - 0.5));
    }
    // Eight halvings bring the widest span, 256, down to 1. mPlane lies strictly between the ends,
    // so it is a valid index, 0..254.
    for (int i = 0; i < 8; ++i) {
      if (std::abs(rPlane - lPlane) <= 1) break;
      const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
      const Vec3 mid = setCoordinate(left, criticalPlanes()[mPlane], right, axis);
      const double midHue = hueOf(mid);
      if (inCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

double inverseChromaticAdaptation(double adapted) {
  const double adaptedAbs = std::abs(adapted);
  // Solves the compression for its power term; the max keeps the base from going negative when the
  // magnitude exceeds 400.
  const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Newton's method on J for an exact answer; 0 when there is none in gamut.
QRgb findResultByJ(double hueRadians, double chroma, double y) {
  const auto& vc = ViewingConditions::standard();
  // A first guess for J from the luminance: y = 18.42 gives about 47. y must be above 0.
  double j = std::sqrt(y) * 11.0;
  const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double hSin = std::sin(hueRadians);
  const double hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    const double jNormalized = j / 100.0;
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
    const double p2 = ac / vc.nbb;
    // cam16's t depends on a and b through u as well, but linearly along a fixed hue, so their
    // common length gamma can be solved for directly.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 linrgb = multiply({inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA), inverseChromaticAdaptation(bA)},
                                 kLinrgbFromScaledDiscount);
    // 0 can mean "no answer" because qRgb sets full alpha, so even black is a nonzero value.
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (fnj <= 0) return 0;
    // The fifth round takes its result even if the luminance is not yet within 0.002.
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return argbFromLinrgb(linrgb);
    }
    // The step treats Y as growing with the square of J: with j = 50, fnj = 25 and y = 20 the next
    // j is 45. J stays positive as long as y and fnj are.
    j = j - (fnj - y) * j / (2 * fnj);
  }
  return 0;
}

QRgb solve(double hueDegrees, double chroma, double lstar) {
  // Nearly grey, black or white needs no hue. Returning here also keeps y strictly between 0 and
  // 100 for the searches below.
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
  const double hueRadians = sanitizeDegrees(hueDegrees) / 180 * kPi;
  const double y = yFromLstar(lstar);
  const QRgb exact = findResultByJ(hueRadians, chroma, y);
  if (exact != 0) return exact;
  return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

}  // namespace

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }
double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

Hct Hct::fromArgb(QRgb argb) {
  // Makes the stored colour opaque, so toArgb answers full alpha whatever came in.
  argb |= 0xFF000000u;
  double hue = 0, chroma = 0;
  cam16(argb, hue, chroma);
  return Hct(hue, chroma, lstarFromArgb(argb), argb);
}

// The coordinates are measured again from the 8-bit colour found, so chroma() can be lower than
// asked for, and hue() and tone() can differ slightly through rounding.
Hct Hct::from(double hue, double chroma, double tone) { return fromArgb(solve(hue, chroma, tone)); }

}  // namespace kelvo
