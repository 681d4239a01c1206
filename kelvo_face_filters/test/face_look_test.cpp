/*
 * Pins the rules of FaceLook as a value: which filters push each other out, what counts as equal,
 * and how a look is written to and read from JSON. Most cases start from lookOf(), and the table
 * tests run each row through the same checks.
 */
#include "face_look.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using F = FaceFilter;

// The colour and strength here are the same ones fromJson() falls back to in the cases below.
FaceLook lookOf(std::vector<F> filters) { return FaceLook(std::move(filters), QColor::fromRgba(0xFFC2185B), 0.6); }

TEST(FaceLook, CatalogueGroupsAndLabels) {
  EXPECT_EQ(faceFilters::all().size(), 20u);
  EXPECT_EQ(faceFilters::of(FaceFilterGroup::makeup),
            (std::vector<F>{F::lipstick, F::blush, F::eyeliner, F::eyelashes, F::eyeshadow, F::freckles}));
  EXPECT_EQ(faceFilters::label(F::stubble), "Five o'clock shadow");
  EXPECT_EQ(faceFilters::label(F::tiara), "Princess tiara");
  EXPECT_EQ(faceFilterGroupLabel(FaceFilterGroup::makeup), "Make-up");
  // Each filter's name must lead back to the same filter, since the JSON form stores names.
  for (F filter : faceFilters::all()) EXPECT_EQ(faceFilters::fromName(faceFilters::name(filter)), filter);
}

TEST(FaceLook, ToggledKeepsOneFilterPerSlot) {
  struct Case {
    std::vector<F> before;
    F toggle;
    std::vector<F> after;
  };
  // Crown pushes out cat and goes to the end, while lipstick stays. Stubble replaces beard, yet a
  // moustache can be worn with it. Toggling blush when it is already worn only removes it.
  const std::vector<Case> cases = {
      {{F::cat, F::lipstick}, F::crown, {F::lipstick, F::crown}},
      {{F::beard}, F::stubble, {F::stubble}},
      {{F::beard}, F::moustache, {F::beard, F::moustache}},
      {{F::googly, F::blush, F::toque}, F::blush, {F::googly, F::toque}},
      {{F::love, F::moustache}, F::glasses, {F::moustache, F::glasses}},
      {{}, F::freckles, {F::freckles}},
  };
  for (const Case& c : cases) {
    // The strength differs from the helper's 0.6, so a toggle that reset it would show.
    const FaceLook toggled = lookOf(c.before).withStrength(0.3).toggled(c.toggle);
    EXPECT_EQ(toggled.filters(), c.after);
    EXPECT_DOUBLE_EQ(toggled.strength(), 0.3);
  }
}

TEST(FaceLook, EqualityIgnoresOrderButNotColourOrStrength) {
  EXPECT_EQ(lookOf({F::googly, F::toque}), lookOf({F::toque, F::googly}));
  // Looks that compare equal must hash equal, so the hash may not depend on the order either.
  EXPECT_EQ(lookOf({F::googly, F::toque}).hash(), lookOf({F::toque, F::googly}).hash());
  EXPECT_FALSE(lookOf({F::googly}) == lookOf({F::googly, F::toque}));
  EXPECT_FALSE(lookOf({F::googly}) == lookOf({F::googly}).withStrength(0.5));
  EXPECT_FALSE(lookOf({F::googly}) == lookOf({F::googly}).withLipColour(QColor::fromRgba(0xFFE53935)));
  EXPECT_DOUBLE_EQ(FaceLook().withStrength(1.5).strength(), 1.0);
  EXPECT_TRUE(lookOf({F::crown, F::blush}).hasMakeup());
  EXPECT_FALSE(lookOf({F::crown}).hasMakeup());
  // Clearing takes off the filters but keeps the strength.
  EXPECT_TRUE(lookOf({F::crown}).withStrength(0.2).cleared().isNone());
  EXPECT_DOUBLE_EQ(lookOf({F::crown}).withStrength(0.2).cleared().strength(), 0.2);
}

TEST(FaceLook, JsonForm) {
  const FaceLook look = lookOf({F::toque, F::googly}).withStrength(0.25);
  const Json json = look.toJson();
  // The filters are written in the order they were put on. The colour is one unsigned decimal
  // number: 4290910299 is 0xFFC2185B.
  EXPECT_EQ(json.dump(), R"({"filters":["toque","googly"],"lip":4290910299,"strength":0.25})");
  const FaceLook back = FaceLook::fromJson(json);
  EXPECT_EQ(back, look);
  EXPECT_EQ(back.filters(), (std::vector<F>{F::googly, F::toque}));  // declaration order
}

TEST(FaceLook, FromJsonNeverFails) {
  struct Case {
    const char* json;
    std::vector<F> filters;
    QRgb lip;
    double strength;
  };
  // Input that is not an object gives the default look. Unknown names, non-strings and repeats are
  // dropped, and strength is clamped, so 7 becomes 1 and -2 becomes 0. A lip of -1 keeps its low
  // 32 bits, 0xFFFFFFFF, whereas 1.5e3 is ignored because it is not written as an integer.
  const std::vector<Case> cases = {
      {"null", {}, 0xFFC2185B, 0.6},
      {"[1,2]", {}, 0xFFC2185B, 0.6},
      {"3", {}, 0xFFC2185B, 0.6},
      {"{}", {}, 0xFFC2185B, 0.6},
      {R"({"filters":["toque","googly","nope",7,null,"googly"]})", {F::googly, F::toque}, 0xFFC2185B, 0.6},
      {R"({"filters":"googly","strength":7})", {}, 0xFFC2185B, 1.0},
      {R"({"strength":-2,"lip":"red"})", {}, 0xFFC2185B, 0.0},
      {R"({"lip":4293212469,"strength":"x"})", {}, 0xFFE53935, 0.6},
      {R"({"lip":-1,"strength":0.5})", {}, 0xFFFFFFFF, 0.5},
      {R"({"lip":1.5e3})", {}, 0xFFC2185B, 0.6},
      {R"({"filters":["cat","crown"]})", {F::cat, F::crown}, 0xFFC2185B, 0.6},  // both kept as stored
  };
  for (const Case& c : cases) {
    // Adds the row's JSON to a failure message, which would otherwise not tell the rows apart.
    SCOPED_TRACE(c.json);
    const FaceLook look = FaceLook::fromJson(Json::parse(c.json));
    EXPECT_EQ(look.filters(), c.filters);
    EXPECT_EQ(look.lipColour().rgba(), c.lip);
    EXPECT_DOUBLE_EQ(look.strength(), c.strength);
  }
}

}  // namespace
}  // namespace kelvo
