// The picture's look: the tune settings and a filter preset, applied to the
// picture's pixels (layers keep their own colours).
#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace kelvo {

// Each value runs from -1 to 1; 0 leaves the picture as it is.
struct TuneSettings {
  double brightness = 0;
  double contrast = 0;
  double saturation = 0;
  double warmth = 0;
  double fade = 0;

  bool isNeutral() const;
  bool operator==(const TuneSettings&) const = default;
};

// One adjustment of the tune editor: its key in the map form, its label and
// its field.
struct TuneControl {
  const char* key;
  const char* label;
  double TuneSettings::*field;
};
const std::vector<TuneControl>& tuneControls();

// A preset look of the filter editor.
struct FilterPreset {
  QString id;     // stored in the edit history
  QString label;  // shown under its sample
  // A colour matrix (rows r, g, b; columns r, g, b) and tune values put
  // under the user's own.
  double matrix[3][3];
  TuneSettings tune;
};
const std::vector<FilterPreset>& filterPresets();
const FilterPreset* findFilter(const QString& id);  // "" is the plain picture

// The picture with the filter and the tune applied; the same image when both
// leave it unchanged. Work is spread over the global thread pool.
QImage applyLook(const QImage& picture, const TuneSettings& tune, const QString& filterId);

}  // namespace kelvo
