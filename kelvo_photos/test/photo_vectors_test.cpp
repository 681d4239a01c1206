#include "services/photo_search/photo_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelvo {
namespace {

TEST(PhotoVectorsTest, NormalizedMakesUnitLengthAndKeepsZeros) {
  EXPECT_EQ(normalized({3, 4}), (std::vector<float>{0.6f, 0.8f}));
  EXPECT_EQ(normalized({0, 0}), (std::vector<float>{0, 0}));
  EXPECT_TRUE(normalized({}).empty());
}

TEST(PhotoVectorsTest, PackGivesCodesScaleAndSignBits) {
  const PackedVector p = pack({0.6f, -0.8f});
  EXPECT_EQ(p.scale, static_cast<double>(0.8f));
  EXPECT_EQ(p.codes, (std::vector<std::int8_t>{95, -127}));
  EXPECT_EQ(p.signs, (std::vector<std::uint8_t>{0x01}));

  const PackedVector zero = pack(std::vector<float>(9, 0.0f));
  EXPECT_EQ(zero.scale, 0);
  EXPECT_EQ(zero.codes, std::vector<std::int8_t>(9, 0));
  EXPECT_EQ(zero.signs, (std::vector<std::uint8_t>{0, 0}));

  // Halves go away from zero; bit i % 8 of byte i / 8, least significant first.
  std::vector<float> halves(512, 0.0f);
  halves[0] = 127.0f;  // a scale of 127 makes the factor 1
  halves[9] = 0.5f;
  halves[10] = -0.5f;
  halves[11] = 2.5f;
  const PackedVector h = pack(halves);
  EXPECT_EQ(h.signs.size(), 64u);
  EXPECT_EQ(h.codes[9], 1);
  EXPECT_EQ(h.codes[10], -1);
  EXPECT_EQ(h.codes[11], 3);
  EXPECT_EQ(h.signs[0], 0x01);
  EXPECT_EQ(h.signs[1], 0x0A);
}

TEST(PhotoVectorsTest, CoarseQueryTableAndScoreMatchTheSignedSum) {
  std::vector<float> q(10);
  for (int i = 0; i < 10; ++i) q[static_cast<std::size_t>(i)] = 0.1f * static_cast<float>(i + 1);
  const CoarseQuery coarse(q);
  // Byte 0 value 0b00000101: +q0 - q1 + q2 - q3 - q4 - q5 - q6 - q7.
  EXPECT_NEAR(coarse.table()[5], 0.1 - 0.2 + 0.3 - 0.4 - 0.5 - 0.6 - 0.7 - 0.8, 1e-6);
  // Byte 1 covers q8 and q9 only; positions past the vector add nothing.
  EXPECT_NEAR(coarse.table()[256 + 0xFF], 0.9 + 1.0, 1e-6);
  EXPECT_NEAR(coarse.table()[256 + 0x02], -0.9 + 1.0, 1e-6);
  EXPECT_EQ(coarse.table()[2 * 256 + 0x37], 0.0f);

  // A stored vector of all positive elements scores the sum of q.
  std::mt19937 random(5);
  std::normal_distribution<float> normal;
  std::vector<float> query(512);
  for (float& x : query) x = normal(random);
  query = normalized(std::vector<double>(query.begin(), query.end()));
  const CoarseQuery table(query);
  const std::vector<std::uint8_t> allSet(64, 0xFF);
  double sum = 0;
  for (const float x : query) sum += x;
  EXPECT_NEAR(table.score(allSet.data()), sum, 1e-5);
  // And any sign code scores sum(+q where set, -q where clear).
  std::vector<float> stored(512);
  for (float& x : stored) x = normal(random);
  const PackedVector p = pack(stored);
  double expected = 0;
  for (std::size_t i = 0; i < 512; ++i) expected += stored[i] > 0 ? query[i] : -query[i];
  EXPECT_NEAR(table.score(p.signs.data()), expected, 1e-5);
}

// The side-by-side sums give each code the very double the one-by-one sum
// gives, for any count (whole groups and the rest) and short codes.
TEST(PhotoVectorsTest, ScoresOfManyCodesEqualTheirSumsOneByOne) {
  std::mt19937 random(3);
  std::normal_distribution<float> normal;
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<float> query(512);
  for (float& x : query) x = normal(random);
  query = normalized(std::vector<double>(query.begin(), query.end()));
  const CoarseQuery coarse(query);
  for (const std::size_t count : {0u, 1u, 7u, 8u, 19u}) {
    SCOPED_TRACE(count);
    std::vector<std::uint8_t> signs(count * 64);
    for (std::uint8_t& b : signs) b = static_cast<std::uint8_t>(byte(random));
    std::vector<double> out(count, -1);
    coarse.scores(signs.data(), count, out.data());
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(out[i], coarse.score(&signs[i * 64])) << i;
  }
  for (const std::size_t length : {512u, 100u, 0u}) {
    for (const std::size_t count : {1u, 4u, 6u}) {
      SCOPED_TRACE(testing::Message() << length << " bytes, " << count << " codes");
      std::vector<std::int8_t> codes(length * count);
      for (std::int8_t& c : codes) c = static_cast<std::int8_t>(byte(random) - 128);
      std::vector<double> out(count, -1);
      codeDots(query, codes.data(), length, count, out.data());
      for (std::size_t i = 0; i < count; ++i) {
        double dot = 0;
        for (std::size_t k = 0; k < std::min<std::size_t>(length, 512); ++k)
          dot += static_cast<double>(query[k]) * codes[i * length + k];
        EXPECT_EQ(out[i], dot) << i;
      }
    }
  }
}

TEST(PhotoVectorsTest, TopScoresKeepsTheBestAndRefusesTiesWhenFull) {
  TopScores top(2);
  top.add(1, 0.5);
  top.add(2, 0.9);
  top.add(3, 0.7);
  top.add(4, 0.7);
  const auto best = top.best();
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0].id, 2);
  EXPECT_EQ(best[0].score, 0.9);
  EXPECT_EQ(best[1].id, 3);
  EXPECT_EQ(best[1].score, 0.7);

  EXPECT_TRUE(top.takes(0.8));
  EXPECT_FALSE(top.takes(0.7));
  EXPECT_TRUE(TopScores(1).takes(-5));

  TopScores none(0);
  none.add(1, 1.0);
  EXPECT_TRUE(none.best().empty());
  EXPECT_FALSE(none.takes(1.0));

  // Many offers in random order keep exactly the highest ones.
  TopScores many(50);
  std::vector<int> order(1000);
  for (int i = 0; i < 1000; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  for (const int i : order) many.add(i, i / 1000.0);
  const auto kept = many.best();
  ASSERT_EQ(kept.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(kept[static_cast<std::size_t>(i)].id, 999 - i);
}

}  // namespace
}  // namespace kelvo
