/*
 * Recolours a picture with one colour matrix followed by a lookup table per channel. makeTables
 * folds the filter and the user's tune into these once per call, so that applyRow needs integer
 * arithmetic alone for each pixel. applyLook finds the filter, prepares a 32-bit copy of its own
 * and lets the thread pool work on separate bands of rows, which share the tables read-only. The
 * presets are built on first use and kept for the life of the program.
 */
#include "model/picture_look.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace kelvo {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// Colours are treated as columns, so the product applies b first and a second.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) m[r][c] += a[r][k] * b[k][c];
  return m;
}

// Saturation by the Rec. 709 luma weights: 0 grey, 1 unchanged, above 1 more.
Matrix saturationMatrix(double amount) {
  // The weights add up to 1, so each row of the matrix does too and greys pass through unchanged
  // at every amount. At 0 the three rows are equal, which makes all channels the same.
  const double lr = 0.2126, lg = 0.7152, lb = 0.0722;
  const double s = amount;
  return {{{lr * (1 - s) + s, lg * (1 - s), lb * (1 - s)},
           {lr * (1 - s), lg * (1 - s) + s, lb * (1 - s)},
           {lr * (1 - s), lg * (1 - s), lb * (1 - s) + s}}};
}

// The per-channel part of a tune: contrast about the middle, brightness,
// warmth (red up, blue down), fade (blacks lifted). v and the answer in 0..1.
double tuneChannel(const TuneSettings& tune, int channel, double v) {
  // The answer is deliberately left unclamped, since two tunes may be chained. Contrast -1
  // flattens every value to 0.5.
  v = (v - 0.5) * (1 + tune.contrast) + 0.5;
  v += 0.3 * tune.brightness;
  if (channel == 0) v += 0.12 * tune.warmth;
  if (channel == 2) v -= 0.12 * tune.warmth;
  // At full fade black rises to 0.25 while white stays at 1; zero or negative fade does nothing.
  if (tune.fade > 0) v = tune.fade * 0.25 + v * (1 - tune.fade * 0.25);
  return v;
}

struct LookTables {
  int matrix[3][3];  // 16.16 fixed point
  std::array<std::array<uchar, 256>, 3> table;
};

// The order is the filter's matrix, the filter's saturation, the user's saturation, then the
// filter's channel tune and the user's. Saturation mixes channels and so must live in the matrix;
// the rest works on one channel and fits in a table.
LookTables makeTables(const TuneSettings& tune, const FilterPreset* filter) {
  Matrix m = identity();
  if (filter) {
    Matrix f{};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) f[r][c] = filter->matrix[r][c];
    // Saturation is stored as an offset from 1: 0 leaves colours alone and -1 gives grey.
    m = multiply(saturationMatrix(1 + filter->tune.saturation), f);
  }
  m = multiply(saturationMatrix(1 + tune.saturation), m);
  LookTables tables{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) tables.matrix[r][c] = int(std::lround(m[r][c] * 65536));
  for (int channel = 0; channel < 3; ++channel) {
    for (int i = 0; i < 256; ++i) {
      double v = i / 255.0;
      if (filter) v = tuneChannel(filter->tune, channel, v);
      v = tuneChannel(tune, channel, v);
      // Clamping waits until both tunes have run. White under "noir" reaches 1.16, and a user
      // brightness of -1 brings it to 0.86; clamping in between would have given 0.7.
      tables.table[channel][i] = uchar(std::clamp(int(std::lround(v * 255)), 0, 255));
    }
  }
  return tables;
}

// Matrix results can fall outside 0..255, for instance with raised saturation, and they index a
// table of 256 entries.
inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

void applyRow(QRgb* row, int width, const LookTables& t) {
  for (int x = 0; x < width; ++x) {
    const QRgb p = row[x];
    const int a = qAlpha(p);
    int r = qRed(p), g = qGreen(p), b = qBlue(p);
    // Pixels with alpha are stored premultiplied, so the colour is divided out first: 64 at alpha
    // 128 becomes 127. Alpha 0 is left out because it would divide by zero.
    if (a != 255 && a != 0) {  // work on straight colours
      r = r * 255 / a;
      g = g * 255 / a;
      b = b * 255 / a;
    }
    // Adding 32768, half of 65536, makes the shift round to the nearest value instead of down.
    int nr = t.table[0][clampByte((t.matrix[0][0] * r + t.matrix[0][1] * g + t.matrix[0][2] * b + 32768) >> 16)];
    int ng = t.table[1][clampByte((t.matrix[1][0] * r + t.matrix[1][1] * g + t.matrix[1][2] * b + 32768) >> 16)];
    int nb = t.table[2][clampByte((t.matrix[2][0] * r + t.matrix[2][1] * g + t.matrix[2][2] * b + 32768) >> 16)];
    // Premultiplies again, which keeps each colour at or below its alpha. At alpha 0 this yields 0
    // even where a table lifts black.
    if (a != 255) {
      nr = nr * a / 255;
      ng = ng * a / 255;
      nb = nb * a / 255;
    }
    row[x] = qRgba(nr, ng, nb, a);
  }
}

}  // namespace

bool TuneSettings::isNeutral() const { return *this == TuneSettings{}; }

const std::vector<TuneControl>& tuneControls() {
  static const std::vector<TuneControl> controls = {
      {"brightness", "Brightness", &TuneSettings::brightness},
      {"contrast", "Contrast", &TuneSettings::contrast},
      {"saturation", "Saturation", &TuneSettings::saturation},
      {"warmth", "Warmth", &TuneSettings::warmth},
      {"fade", "Fade", &TuneSettings::fade},
  };
  return controls;
}

// The list does not change after it is built, so pointers into it from findFilter stay valid.
const std::vector<FilterPreset>& filterPresets() {
  static const std::vector<FilterPreset> presets = [] {
    std::vector<FilterPreset> list;
    const auto add = [&](const char* id, const char* label, Matrix m, TuneSettings tune) {
      // The matrix is a plain array and cannot be assigned from the std::array, so it starts
      // zeroed and is filled element by element.
      FilterPreset preset{QString::fromLatin1(id), QString::fromLatin1(label), {}, tune};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) preset.matrix[r][c] = m[r][c];
      list.push_back(preset);
    };
    const Matrix mono = saturationMatrix(0);
    add("mono", "Mono", mono, {});
    add("noir", "Noir", mono, {.brightness = -0.05, .contrast = 0.35});
    add("sepia", "Sepia",
        {{{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}}}, {});
    add("vivid", "Vivid", identity(), {.contrast = 0.12, .saturation = 0.45});
    add("warm", "Warm", identity(), {.saturation = 0.1, .warmth = 0.45});
    add("cool", "Cool", identity(), {.warmth = -0.45});
    add("fade", "Fade", identity(), {.contrast = -0.15, .saturation = -0.3, .fade = 0.6});
    add("retro", "Retro",
        {{{0.9, 0.1, 0.0}, {0.05, 0.85, 0.1}, {0.0, 0.15, 0.7}}}, {.contrast = -0.05, .fade = 0.3});
    return list;
  }();
  return presets;
}

// An unknown id gives the same null as the empty one, and applyLook then uses the tune alone.
const FilterPreset* findFilter(const QString& id) {
  for (const FilterPreset& preset : filterPresets())
    if (preset.id == id) return &preset;
  return nullptr;
}

QImage applyLook(const QImage& picture, const TuneSettings& tune, const QString& filterId) {
  const FilterPreset* filter = findFilter(filterId);
  if (picture.isNull() || (!filter && tune.isNeutral())) return picture;
  const LookTables tables = makeTables(tune, filter);
  QImage out = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                         : picture.convertToFormat(QImage::Format_RGB32);
  // When the format already matches, the conversion shares the caller's pixels. The rows are
  // overwritten in place, so a private copy is needed first.
  if (out.constBits() == picture.constBits()) out.detach();
  // Bands of rows, a few per core.
  const int height = out.height();
  // A height of 4000 gives bands of 62 rows and 65 of them, the last one shorter. The floor of 16
  // rows keeps small pictures from being split too finely.
  const int band = std::max(16, height / 64);
  std::vector<int> starts((height + band - 1) / band);
  std::iota(starts.begin(), starts.end(), 0);
  const int width = out.width();
  // Taken once before the parallel part because bits() may detach; the workers then write to rows
  // that do not overlap.
  uchar* bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  // Blocks until all bands are done, so the locals captured by reference outlive the work.
  QtConcurrent::blockingMap(starts, [&](int index) {
    const int end = std::min(height, (index + 1) * band);
    for (int y = index * band; y < end; ++y) applyRow(reinterpret_cast<QRgb*>(bits + y * stride), width, tables);
  });
  return out;
}

}  // namespace kelvo
