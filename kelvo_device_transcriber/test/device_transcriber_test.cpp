// The device recogniser's answer grouped into timed words, as a table of
// replies, and the channel left alone where no such recogniser exists.
#include "device_transcriber.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

// A 64-bit time lets the extreme rows further down pass the ends of the type's range through
// unchanged.
QVariantMap word(qint64 at, const QString& text) { return {{"ms", at}, {"text", text}}; }

// Steps of 200 stay well under the 700 gap that splits a span, so in the first row the count of
// nine does the splitting. A count of 10 ends with w9 at 1800.
QVariantList everyTwoHundred(int count, const QString& prefix = "w") {
  QVariantList words;
  for (int i = 0; i < count; ++i) words << word(qint64(i) * 200, prefix + QString::number(i));
  return words;
}

// One reply and the spans expected from it; the name is printed when the row fails, so it states
// the rule being checked.
struct Case {
  const char* name;
  QVariantList segments;
  ms length;
  std::vector<TimedWords> spans;
};

// A span ends where the next one starts, or 600 after its last word, cut to the segment's end and
// to the piece. In the first row w9 starts at 1800, which closes the first span, and the second
// ends at 1800 + 600 = 2400. Untimed texts of 2 and 6 characters split 4000 as 1000 and 3000.
// Blank texts, words without a time and entries that are not maps are passed over.
TEST(DeviceTranscriberParts, GroupsWordsAndTextsAsTheContractSays) {
  const std::vector<Case> cases = {
      {"nine words to a span, the last ending 600 after its last word",
       {QVariantMap{{"words", everyTwoHundred(10)}}},
       ms(30000),
       {{ms(0), ms(1800), "w0 w1 w2 w3 w4 w5 w6 w7 w8"}, {ms(1800), ms(2400), "w9"}}},
      {"a gap of 701 starts a span, 700 does not",
       {QVariantMap{{"words", QVariantList{word(0, "a"), word(700, "b"), word(1401, "c")}}}},
       ms(30000),
       {{ms(0), ms(1401), "a b"}, {ms(1401), ms(2001), "c"}}},
      {"no word later than 3500 after the first",
       {QVariantMap{{"words", QVariantList{word(0, "a"), word(600, "b"), word(1200, "c"), word(1800, "d"),
                                           word(2400, "e"), word(3000, "f"), word(3600, "g")}}}},
       ms(30000),
       {{ms(0), ms(3600), "a b c d e f"}, {ms(3600), ms(4200), "g"}}},
      {"a timed segment's words end at its end and the piece's",
       {QVariantMap{{"startMs", 0}, {"endMs", 1000}, {"words", QVariantList{word(100, " x "), word(900, "")}}},
        QVariantMap{{"startMs", 2000}, {"words", QVariantList{word(2900, "y")}}},
        QVariantMap{{"startMs", 3000}, {"endMs", 99999}, {"text", " tail text "}}},
       ms(3200),
       {{ms(100), ms(700), "x"}, {ms(2900), ms(3200), "y"}, {ms(3000), ms(3200), "tail text"}}},
      {"untimed texts share the piece by their length",
       {QVariantMap{{"text", "ab"}}, QVariantMap{{"text", "cdefgh"}}, QVariant("not a map")},
       ms(4000),
       {{ms(0), ms(1000), "ab"}, {ms(1000), ms(4000), "cdefgh"}}},
      {"untimed words across segments, clamped to the piece",
       {QVariantMap{{"words", QVariantList{word(100, "p"), QVariant(5), QVariantMap{{"text", "q"}}}}},
        QVariantMap{{"text", "ignored while there are words"}, {"words", QVariantList{word(500, "r")}}}},
       ms(800),
       {{ms(100), ms(800), "p r"}}},
      {"neither texts nor words", {QVariantMap{{"text", "  "}}, QVariantMap{}}, ms(5000), {}},
  };
  // The expectation does not stop the loop, so one run reports each failing row.
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceTranscriber::parts(c.segments, c.length), c.spans) << c.name;
  }
  // A field of the wrong type is an error, unlike a stray entry that is not a map, which the table
  // above expects to be skipped.
  EXPECT_THROW(DeviceTranscriber::parts({QVariantMap{{"text", 5}}}, 1s), std::invalid_argument);
  EXPECT_THROW(DeviceTranscriber::parts({QVariantMap{{"words", "w"}}}, 1s), std::invalid_argument);
}

// Adding 600 to the largest time, or taking the gap between the smallest and the largest, would
// overflow a signed 64-bit integer. The expected spans are what clamping into the piece gives: the
// least time becomes 0 and the greatest becomes 2000.
TEST(DeviceTranscriberParts, WordTimesAtTheInt64EndsStayWithinThePiece) {
  constexpr qint64 most = std::numeric_limits<qint64>::max();
  constexpr qint64 least = std::numeric_limits<qint64>::min();
  // A word clamped to the piece's end gives an empty span, 2000 to 2000, and still keeps its text.
  // The unsigned maximum is expected at 0, not at the end.
  const std::vector<Case> cases = {
      {"untimed words at both ends",
       {QVariantMap{{"words", QVariantList{word(least, "a"), word(most, "b")}}}},
       ms(2000),
       {{ms(0), ms(2000), "a"}, {ms(2000), ms(2000), "b"}}},
      {"a timed segment over every time",
       {QVariantMap{{"startMs", least}, {"endMs", most}, {"words", QVariantList{word(most - 100, "late")}}}},
       ms(2000),
       {{ms(2000), ms(2000), "late"}}},
      {"an unsigned time past the int64 range",
       {QVariantMap{{"words", QVariantList{QVariantMap{{"ms", std::numeric_limits<quint64>::max()}, {"text", "u"}},
                                           word(most, "v")}}}},
       ms(2000),
       {{ms(0), ms(2000), "u"}, {ms(2000), ms(2000), "v"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceTranscriber::parts(c.segments, c.length), c.spans) << c.name;
  }
}

TEST(DeviceTranscriberChannel, IsNeverAvailableHereAndAnswersNothing) {
  EXPECT_FALSE(DeviceTranscriber::available());
  // The path names no real recording, and the answer must be an empty optional, not an exception.
  EXPECT_EQ(testing::run(DeviceTranscriber::piece("/nowhere/piece.wav", 30s)), std::nullopt);
}

}  // namespace
}  // namespace kelvo
