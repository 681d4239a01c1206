/*
 * Checks how TimedWords, a start and an end time with a text, goes to JSON and back, singly and in
 * lists. Spans are built from microseconds but written in whole milliseconds, so a round trip can
 * lose the fraction. fromJson answers an empty optional for input it does not accept, while
 * listFromJson drops such an element and keeps the others.
 */
#include "services/timed_words.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(TimedWords, WritesWholeMillisecondsCutTowardZeroInKeyOrder) {
  const TimedWords span(microseconds(1'234'500), microseconds(2'000'000), QStringLiteral("hello"));
  EXPECT_EQ(span.toJson().dump(), R"({"start":1234,"end":2000,"text":"hello"})");
  EXPECT_EQ(TimedWords::fromJson(span.toJson()),
            TimedWords(milliseconds(1234), milliseconds(2000), QStringLiteral("hello")));

  // -1999 microseconds tell cutting toward zero from rounding down: the first gives -1, the second
  // would give -2.
  const TimedWords negative(microseconds(-1'999), microseconds(1'999), QString());
  EXPECT_EQ(negative.toJson()["start"], -1);
  EXPECT_EQ(negative.toJson()["end"], 1);

  // An end before its start is neither refused nor swapped.
  const TimedWords backwards(milliseconds(5000), milliseconds(1000), QStringLiteral("x"));
  EXPECT_EQ(TimedWords::fromJson(backwards.toJson()), backwards);
}

TEST(TimedWords, ATimeWhoseMicrosecondsNoInt64HoldsIsNotRead) {
  for (const char* json : {R"({"start":9223372036854775807,"end":1,"text":"a"})",
                           R"({"start":1,"end":-9223372036854775808,"text":"a"})",
                           R"({"start":18446744073709551615,"end":1,"text":"a"})"})
    EXPECT_FALSE(TimedWords::fromJson(Json::parse(json))) << json;
  // 9223372036854775 milliseconds are 9223372036854775000 microseconds, just within int64's
  // 9223372036854775807; one millisecond more would pass it.
  const auto longest = TimedWords::fromJson(Json::parse(R"({"start":0,"end":9223372036854775,"text":"a"})"));
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->end(), milliseconds(9223372036854775));
}

TEST(TimedWords, ReadsOnlyIntegerTimesAndStringText) {
  struct Case {
    const char* json;
    bool reads;
  };
  const Case cases[] = {
      {R"({"start":2,"end":3,"text":"a"})", true},
      {R"({"start":2,"end":3,"text":"a","speaker":"me"})", true},
      {R"({"start":2.0,"end":3,"text":"a"})", false},
      {R"({"start":2,"end":3.5,"text":"a"})", false},
      {R"({"start":"2","end":3,"text":"a"})", false},
      {R"({"start":2,"end":3,"text":4})", false},
      {R"({"start":2,"end":3})", false},
      {R"([2,3,"a"])", false},
      {R"(7)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto span = TimedWords::fromJson(Json::parse(c.json));
    ASSERT_EQ(span.has_value(), c.reads);
    if (span) {
      EXPECT_EQ(span->start(), milliseconds(2));
    }
  }
}

TEST(TimedWords, StoredListsSkipWhatDoesNotRead) {
  // The 5 is no object and the last element has no text, so one of three is left. Further down, a
  // value that is no array gives no list at all, rather than an empty one.
  const auto list = TimedWords::listFromJson(Json::parse(R"([{"start":1,"end":2,"text":"a"},5,{"start":1,"end":2}])"));
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().text(), QStringLiteral("a"));
  EXPECT_FALSE(TimedWords::listFromJson(Json::parse(R"({"start":1})")).has_value());
  EXPECT_EQ(TimedWords::listToJson(*list).dump(), R"([{"start":1,"end":2,"text":"a"}])");
}

}  // namespace
}  // namespace kelvo
