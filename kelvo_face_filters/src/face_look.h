// The face filters a user can put on a face, and a look: the chosen filters
// with a lipstick colour and a make-up strength, with its stored JSON form.
#pragma once

#include "json_files.h"

#include <QColor>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace kelvo {

enum class FaceFilterGroup { fun, faces, makeup, hats };

// Where on the face a filter sits; a look holds one filter per slot when
// built through `toggled`.
enum class FaceSlot { eyes, head, lip, chin, lipstick, blush, eyeliner, eyelashes, eyeshadow, freckles };

enum class FaceFilter {
  googly, love, cat, moustache, beard, stubble, glasses,
  lipstick, blush, eyeliner, eyelashes, eyeshadow, freckles,
  partyHat, crown, tiara, cowboyHat, truckerCap, backwardsCap, toque,
};

QString faceFilterGroupLabel(FaceFilterGroup group);

namespace faceFilters {
// Every filter, in declaration (tray) order.
const std::vector<FaceFilter>& all();
// The filters of a group, in declaration order.
std::vector<FaceFilter> of(FaceFilterGroup group);
QString label(FaceFilter filter);
FaceFilterGroup group(FaceFilter filter);
FaceSlot slot(FaceFilter filter);
// The stored member name ("partyHat").
const char* name(FaceFilter filter);
std::optional<FaceFilter> fromName(const std::string& name);
}  // namespace faceFilters

class FaceLook {
 public:
  static constexpr QRgb defaultLipColour = 0xFFC2185B;
  static constexpr double defaultStrength = 0.6;

  FaceLook() = default;
  FaceLook(std::vector<FaceFilter> filters, QColor lipColour, double strength);

  const std::vector<FaceFilter>& filters() const { return filters_; }
  QColor lipColour() const { return lipColour_; }
  double strength() const { return strength_; }

  bool has(FaceFilter filter) const;
  bool isNone() const { return filters_.empty(); }
  bool hasMakeup() const;
  FaceLook cleared() const { return with(std::vector<FaceFilter>{}); }
  FaceLook toggled(FaceFilter filter) const;
  FaceLook withStrength(double strength) const;
  FaceLook withLipColour(QColor colour) const;

  Json toJson() const;
  // A look read from a stored value; anything unreadable takes its default.
  static FaceLook fromJson(const Json& value);

  // Same filters in any order, same colour and strength.
  bool operator==(const FaceLook& other) const;
  std::size_t hash() const;

 private:
  FaceLook with(std::vector<FaceFilter> filters) const;

  std::vector<FaceFilter> filters_;
  QColor lipColour_ = QColor::fromRgba(defaultLipColour);
  double strength_ = defaultStrength;
};

}  // namespace kelvo
