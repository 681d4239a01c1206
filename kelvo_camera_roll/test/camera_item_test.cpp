/*
 * Checks how a camera item is read from stored JSON and written back. Reading is forgiving except
 * for the path and the kind: without a usable one of each the item is dropped, while other broken
 * fields fall back to a default. The table runs each stored object through fromJson under a fixed
 * clock, as a missing time becomes the current one. The later tests pin the written text itself
 * and the copy made with new words.
 */
#include "services/camera_item.h"

#include "clock.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvo {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'123'000;  // the reading time in these tests
constexpr std::int64_t kMay1 = 1'714'558'830'000'000;  // 2024-05-01T10:20:30Z

// QDateTime holds milliseconds, so kNow has to be a whole number of them for the comparisons with
// it to be exact.
QDateTime nowClock() { return QDateTime::fromMSecsSinceEpoch(kNow / 1000); }

// One stored object and what must come of it; check gets an empty optional when the item was
// dropped.
struct ReadCase {
  const char* what;
  Json stored;
  std::function<void(const std::optional<CameraItem>&)> check;
};

void dropped(const std::optional<CameraItem>& item) { EXPECT_FALSE(item); }

TEST(CameraItemJson, StoredObjectsAreReadByTheirRules) {
  // Holds the clock at kNow for as long as this object lives, which must cover the whole loop
  // below.
  Clock::Override clock(nowClock);
  // The kind must match exactly, so "Photo" and "image" both drop the item. A missing name, or one
  // of another type, becomes the path, and such a mime becomes empty.
  const std::vector<ReadCase> cases = {
      {"only a path and a kind", {{"path", "/p/a.jpg"}, {"kind", "photo"}},
       [](const auto& item) {
         // Ends this check when there is no item, before the lines below reach into it.
         ASSERT_TRUE(item);
         EXPECT_EQ(item->name(), QStringLiteral("/p/a.jpg"));
         EXPECT_EQ(item->mime(), QString());
         EXPECT_EQ(item->takenAtMicros(), kNow);
         EXPECT_TRUE(item->words().empty());
         EXPECT_FALSE(item->pairId());
         EXPECT_FALSE(item->side());
       }},
      {"a kind with a capital", {{"path", "/p/a.jpg"}, {"kind", "Photo"}}, dropped},
      {"a kind that is no member", {{"path", "/p/a.jpg"}, {"kind", "image"}}, dropped},
      {"no kind", {{"path", "/p/a.jpg"}}, dropped},
      {"a path that is a number", {{"path", 5}, {"kind", "video"}}, dropped},
      {"not an object", Json::array({"/p/a.jpg", "photo"}), dropped},
      {"a name and a mime of other types", {{"path", "/p/a.mp4"}, {"name", 3}, {"mime", false}, {"kind", "video"}},
       [](const auto& item) {
         ASSERT_TRUE(item);
         EXPECT_EQ(item->name(), QStringLiteral("/p/a.mp4"));
         EXPECT_EQ(item->mime(), QString());
         EXPECT_EQ(item->kind(), CameraKind::video);
       }},
      {"a time with three decimals", {{"path", "/a"}, {"kind", "audio"}, {"takenAt", "2024-05-01T10:20:30.123Z"}},
       [](const auto& item) { EXPECT_EQ(item->takenAtMicros(), kMay1 + 123'000); }},
      {"a time with six decimals", {{"path", "/a"}, {"kind", "audio"}, {"takenAt", "2024-05-01T10:20:30.123456Z"}},
       [](const auto& item) { EXPECT_EQ(item->takenAtMicros(), kMay1 + 123'456); }},
      {"a time with an offset", {{"path", "/a"}, {"kind", "audio"}, {"takenAt", "2024-05-01T12:20:30.000+02:00"}},
       [](const auto& item) { EXPECT_EQ(item->takenAtMicros(), kMay1); }},
      {"a time that is no time", {{"path", "/a"}, {"kind", "photo"}, {"takenAt", "yesterday"}},
       [](const auto& item) { EXPECT_EQ(item->takenAtMicros(), kNow); }},
      {"a time that is a number", {{"path", "/a"}, {"kind", "photo"}, {"takenAt", 17}},
       [](const auto& item) { EXPECT_EQ(item->takenAtMicros(), kNow); }},
      {"words with a broken element",
       {{"path", "/a"},
        {"kind", "video"},
        {"words", {{{"start", 0}, {"end", 500}, {"text", "hi"}}, {{"start", "0"}, {"end", 1}, {"text", "x"}}, 7}}},
       [](const auto& item) {
         // Of the three elements only the first is kept: one has its start as a text and one is a
         // bare number. A broken element costs neither the item nor its good neighbours.
         ASSERT_EQ(item->words().size(), 1u);
         EXPECT_EQ(item->words()[0].text(), QStringLiteral("hi"));
         EXPECT_EQ(item->words()[0].end(), std::chrono::milliseconds(500));
       }},
      {"words that are no list", {{"path", "/a"}, {"kind", "video"}, {"words", "hi"}},
       [](const auto& item) { EXPECT_TRUE(item->words().empty()); }},
      {"pair fields", {{"path", "/a"}, {"kind", "video"}, {"pairId", "p1"}, {"side", 2}},
       [](const auto& item) {
         // The two fields are read apart from each other: the number in side leaves it empty, and
         // pairId still stands.
         EXPECT_EQ(item->pairId(), std::optional<QString>(QStringLiteral("p1")));
         EXPECT_FALSE(item->side());
       }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(CameraItem::fromJson(c.stored));
  }
}

TEST(CameraItemJson, ItemsAreWrittenInTheStoredFormAndReadBack) {
  const CameraItem plain(QStringLiteral("/p/Kelvo 1.jpg"), QStringLiteral("Kelvo 1.jpg"), QStringLiteral("image/jpeg"),
                         CameraKind::photo, kMay1 + 123'000);
  // Compared as text, so the order of the fields counts too. Empty words, pairId and side are left
  // out, and a time in whole milliseconds is written with three decimals.
  EXPECT_EQ(plain.toJson().dump(),
            R"({"path":"/p/Kelvo 1.jpg","name":"Kelvo 1.jpg","mime":"image/jpeg","kind":"photo","takenAt":"2024-05-01T10:20:30.123Z"})");

  const CameraItem full(QStringLiteral("/p/v.mp4"), QStringLiteral("v.mp4"), QStringLiteral("video/mp4"),
                        CameraKind::video, kMay1 + 123'456,
                        {TimedWords(std::chrono::microseconds(1'999), std::chrono::microseconds(2'500'900), QStringLiteral("hello"))},
                        QStringLiteral("pair"), QStringLiteral("front"));
  // Word times are cut to whole milliseconds, not rounded: 1'999 microseconds become 1 and
  // 2'500'900 become 2500. The taken time has a part below the millisecond and so gets six
  // decimals.
  EXPECT_EQ(full.toJson().dump(),
            R"({"path":"/p/v.mp4","name":"v.mp4","mime":"video/mp4","kind":"video","takenAt":"2024-05-01T10:20:30.123456Z",)"
            R"("words":[{"start":1,"end":2500,"text":"hello"}],"pairId":"pair","side":"front"})");
  const auto back = CameraItem::fromJson(full.toJson());
  ASSERT_TRUE(back);
  // Compares the written forms, because the words lost their microseconds on the way and the items
  // themselves differ there. The taken time loses nothing, as the next check shows.
  EXPECT_EQ(back->toJson(), full.toJson());
  EXPECT_EQ(back->takenAtMicros(), full.takenAtMicros());

  EXPECT_EQ(utcTimeText(0), QStringLiteral("1970-01-01T00:00:00.000Z"));
  // One microsecond before 1970 belongs to the second before it, with 999999 as its fraction;
  // rounding the division towards zero would give the wrong second.
  EXPECT_EQ(utcTimeText(-1), QStringLiteral("1969-12-31T23:59:59.999999Z"));
}

TEST(CameraItemJson, WithWordsKeepsEverythingElse) {
  // Pair and side are filled in so that a copy that lost them would be noticed.
  const CameraItem item(QStringLiteral("/a.mp4"), QStringLiteral("a.mp4"), QStringLiteral("video/mp4"), CameraKind::video,
                        kMay1, {}, QStringLiteral("p"), QStringLiteral("back"));
  // The words go into a new item; the const one it is made from keeps its empty list.
  const CameraItem worded = item.withWords({TimedWords(std::chrono::seconds(1), std::chrono::seconds(2), QStringLiteral("x"))});
  EXPECT_EQ(worded.words().size(), 1u);
  EXPECT_EQ(worded.pairId(), item.pairId());
  EXPECT_EQ(worded.side(), item.side());
  EXPECT_EQ(worded.takenAtMicros(), item.takenAtMicros());
  EXPECT_EQ(worded.file().mime, QStringLiteral("video/mp4"));
}

}  // namespace
}  // namespace kelvo
