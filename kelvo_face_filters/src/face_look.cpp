/*
 * Keeps the fixed table of face filters and the immutable-style operations on a look. Lookups by
 * filter index the table directly, while lookups by group or stored name scan it. A look is
 * changed by copying it: toggling works out a new filter list from the slots in the table, and the
 * copy keeps the colour and strength. The stored form goes through the table's names, so those
 * names tie saved looks to the filters. Equality and hash both ignore the order of the filters and
 * must be changed together.
 */
#include "face_look.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace kelvo {
namespace {

// One row of the table. The name is written to stored looks, so changing it makes older saved
// looks lose that filter; the label is display text and can change freely.
struct FilterInfo {
  FaceFilter filter;
  const char* name;
  const char* label;
  FaceFilterGroup group;
  FaceSlot slot;
};

using G = FaceFilterGroup;
using S = FaceSlot;
using F = FaceFilter;

// Rows must stand in the same order as the FaceFilter members, because info uses the member's
// number as the index. A new filter needs a row at the matching place and a larger array size.
constexpr std::array<FilterInfo, 20> kFilters{{
    {F::googly, "googly", "Googly", G::fun, S::eyes},
    {F::love, "love", "Love", G::fun, S::eyes},
    {F::cat, "cat", "Cat", G::fun, S::head},
    {F::moustache, "moustache", "Moustache", G::faces, S::lip},
    {F::beard, "beard", "Beard", G::faces, S::chin},
    {F::stubble, "stubble", "Five o'clock shadow", G::faces, S::chin},
    {F::glasses, "glasses", "Glasses", G::faces, S::eyes},
    {F::lipstick, "lipstick", "Lipstick", G::makeup, S::lipstick},
    {F::blush, "blush", "Blush", G::makeup, S::blush},
    {F::eyeliner, "eyeliner", "Eyeliner", G::makeup, S::eyeliner},
    {F::eyelashes, "eyelashes", "Eyelashes", G::makeup, S::eyelashes},
    {F::eyeshadow, "eyeshadow", "Eyeshadow", G::makeup, S::eyeshadow},
    {F::freckles, "freckles", "Freckles", G::makeup, S::freckles},
    {F::partyHat, "partyHat", "Party hat", G::hats, S::head},
    {F::crown, "crown", "Crown", G::hats, S::head},
    {F::tiara, "tiara", "Princess tiara", G::hats, S::head},
    {F::cowboyHat, "cowboyHat", "Cowboy hat", G::hats, S::head},
    {F::truckerCap, "truckerCap", "Trucker ball cap", G::hats, S::head},
    {F::backwardsCap, "backwardsCap", "Backwards ball cap", G::hats, S::head},
    {F::toque, "toque", "Toque", G::hats, S::head},
}};

// There is no range check: the filter must be a declared member.
const FilterInfo& info(FaceFilter filter) { return kFilters[std::size_t(filter)]; }

}  // namespace

QString faceFilterGroupLabel(FaceFilterGroup group) {
  switch (group) {
    case G::fun: return QStringLiteral("Fun");
    case G::faces: return QStringLiteral("Faces");
    case G::makeup: return QStringLiteral("Make-up");
    case G::hats: return QStringLiteral("Hats");
  }
  // Reached when the value is not a declared group; the label is then empty.
  return {};
}

namespace faceFilters {

const std::vector<FaceFilter>& all() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<FaceFilter> filters = [] {
    std::vector<FaceFilter> list;
    for (const FilterInfo& entry : kFilters) list.push_back(entry.filter);
    return list;
  }();
  return filters;
}

std::vector<FaceFilter> of(FaceFilterGroup group) {
  std::vector<FaceFilter> list;
  for (const FilterInfo& entry : kFilters)
    if (entry.group == group) list.push_back(entry.filter);
  return list;
}

QString label(FaceFilter filter) { return QString::fromUtf8(info(filter).label); }
FaceFilterGroup group(FaceFilter filter) { return info(filter).group; }
FaceSlot slot(FaceFilter filter) { return info(filter).slot; }
const char* name(FaceFilter filter) { return info(filter).name; }

// The match is exact and case-sensitive: "partyHat" is found, "partyhat" gives nothing.
std::optional<FaceFilter> fromName(const std::string& name) {
  for (const FilterInfo& entry : kFilters)
    if (name == entry.name) return entry.filter;
  return std::nullopt;
}

}  // namespace faceFilters

// The list is taken as given, without the one-per-slot rule that toggled applies.
FaceLook::FaceLook(std::vector<FaceFilter> filters, QColor lipColour, double strength)
    : filters_(std::move(filters)), lipColour_(lipColour), strength_(std::clamp(strength, 0.0, 1.0)) {}

bool FaceLook::has(FaceFilter filter) const {
  return std::find(filters_.begin(), filters_.end(), filter) != filters_.end();
}

bool FaceLook::hasMakeup() const {
  return std::any_of(filters_.begin(), filters_.end(),
                     [](FaceFilter f) { return faceFilters::group(f) == FaceFilterGroup::makeup; });
}

// The copy carries over colour and strength, so clearing or toggling filters does not lose the
// user's other settings.
FaceLook FaceLook::with(std::vector<FaceFilter> filters) const {
  FaceLook look = *this;
  look.filters_ = std::move(filters);
  return look;
}

// A filter already present is removed. Otherwise it replaces whatever shares its slot and goes to
// the end of the list: with googly and lipstick chosen, toggling glasses drops googly, as both use
// the eyes, and gives lipstick, glasses.
FaceLook FaceLook::toggled(FaceFilter filter) const {
  std::vector<FaceFilter> next;
  if (has(filter)) {
    for (FaceFilter f : filters_)
      if (f != filter) next.push_back(f);
  } else {
    const FaceSlot slot = faceFilters::slot(filter);
    for (FaceFilter f : filters_)
      if (faceFilters::slot(f) != slot) next.push_back(f);
    next.push_back(filter);
  }
  return with(std::move(next));
}

FaceLook FaceLook::withStrength(double strength) const {
  FaceLook look = *this;
  look.strength_ = std::clamp(strength, 0.0, 1.0);
  return look;
}

FaceLook FaceLook::withLipColour(QColor colour) const {
  FaceLook look = *this;
  look.lipColour_ = colour;
  return look;
}

Json FaceLook::toJson() const {
  Json filters = Json::array();
  for (FaceFilter f : filters_) filters.push_back(faceFilters::name(f));
  Json object = Json::object();
  object["filters"] = std::move(filters);
  // Stored as one unsigned 32-bit ARGB number, so the default colour is written as 4290910299.
  object["lip"] = std::uint32_t(lipColour_.rgba());
  object["strength"] = strength_;
  return object;
}

// Each field is read on its own, so a bad colour does not cost the filters, and a value that is
// not an object gives the default look.
FaceLook FaceLook::fromJson(const Json& value) {
  FaceLook look;
  if (!value.is_object()) return look;
  if (const auto found = value.find("filters"); found != value.end() && found->is_array()) {
    // Walking the known filters, not the stored list, drops unknown names and repeats and puts the
    // result in table order. Slots are not enforced here: stored googly and glasses are both kept.
    for (FaceFilter filter : faceFilters::all()) {
      const char* name = faceFilters::name(filter);
      const bool named = std::any_of(found->begin(), found->end(), [name](const Json& entry) {
        return entry.is_string() && entry.get_ref<const std::string&>() == name;
      });
      if (named) look.filters_.push_back(filter);
    }
  }
  if (const auto found = value.find("lip"); found != value.end() && found->is_number_integer()) {
    // The two reads let a colour stored as a negative signed number keep its bits: -4056997
    // becomes 0xFFC2185B, the same as 4290910299.
    const std::uint32_t bits = found->is_number_unsigned() ? std::uint32_t(found->get<std::uint64_t>())
                                                           : std::uint32_t(found->get<std::int64_t>());
    look.lipColour_ = QColor::fromRgba(bits);
  }
  if (const auto found = value.find("strength"); found != value.end() && found->is_number()) {
    const double strength = found->get<double>();
    // NaN needs its own test because std::clamp hands it back unchanged, and a NaN strength would
    // make a look unequal to itself.
    look.strength_ = std::isnan(strength) ? defaultStrength : std::clamp(strength, 0.0, 1.0);
  }
  return look;
}

// Colours are compared by their ARGB value, so two QColor objects built from different colour
// models can still match.
bool FaceLook::operator==(const FaceLook& other) const {
  if (lipColour_.rgba() != other.lipColour_.rgba() || strength_ != other.strength_) return false;
  if (filters_.size() != other.filters_.size()) return false;
  // For lists without repeats, equal sizes and containment one way are enough to prove the same
  // set.
  return std::all_of(filters_.begin(), filters_.end(), [&other](FaceFilter f) { return other.has(f); });
}

// Looks that compare equal must hash alike, so the filters are combined by addition, which gives
// the same sum in either order. Colour and strength are then mixed in one after the other.
std::size_t FaceLook::hash() const {
  std::size_t filters = 0;
  for (FaceFilter f : filters_) filters += std::hash<int>{}(int(f)) * 0x9E3779B97F4A7C15ull;
  std::size_t h = filters;
  h ^= std::hash<unsigned>{}(lipColour_.rgba()) + 0x9E3779B9 + (h << 6) + (h >> 2);
  h ^= std::hash<double>{}(strength_) + 0x9E3779B9 + (h << 6) + (h >> 2);
  return h;
}

}  // namespace kelvo
