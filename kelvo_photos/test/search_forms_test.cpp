// The stored search forms (key order, lenient reading), the saved-search
// list, the summary line, the hits kept as roll entries and the box's texts.
#include "ui/search_forms.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Kinds = std::vector<CameraKind>;
using Sort = std::optional<std::pair<CameraSortBy, bool>>;

// One number serves as file name and as time, and the entry made from the item carries it in its
// id: 3000 becomes "roll:3000".
CameraItem itemAt(std::int64_t micros, CameraKind kind = CameraKind::photo) {
  return CameraItem(QStringLiteral("/roll/%1.jpg").arg(micros), QStringLiteral("%1.jpg").arg(micros),
                    QStringLiteral("image/jpeg"), kind, micros, {});
}

TEST(SearchFormsTest, BothFormsWriteTheirKeysInOrder) {
  const SearchState state{QStringLiteral("  red car "), {CameraKind::video, CameraKind::photo},
                          CameraFilters({202403}, {}, {}, false)};
  // The whole text is compared, so the order of keys counts. The query loses its outer blanks, the
  // kinds keep the order given instead of being sorted, and the final false of the filters leaves
  // no key behind.
  EXPECT_EQ(searchStateJson(state).dump(),
            R"({"query":"red car","kinds":["video","photo"],"filters":{"months":[202403],"folders":[],"places":[]}})");
  const Json saved = savedSearchJson(QStringLiteral(" Cars "), searchStateJson(state, std::make_pair(CameraSortBy::size, true)));
  EXPECT_EQ(saved.dump(),
            R"({"name":"Cars","query":"red car","kinds":["video","photo"],)"
            R"("filters":{"months":[202403],"folders":[],"places":[]},"sortBy":"size","ascending":true})");
  // What is written reads back as the same state and sort.
  const ReadSearch back = readSearch(saved, {});
  EXPECT_EQ(back.state.query, QStringLiteral("red car"));
  // The fallback kinds passed to readSearch were empty, so these can only come from the saved
  // form.
  EXPECT_EQ(back.state.kinds, (Kinds{CameraKind::video, CameraKind::photo}));
  EXPECT_EQ(back.state.filters, state.filters);
  EXPECT_EQ(back.sort, Sort(std::make_pair(CameraSortBy::size, true)));
}

TEST(SearchFormsTest, ReadingIsLenient) {
  const Kinds photo{CameraKind::photo};
  struct Case {
    const char* text;
    QString query;
    Kinds kinds;
    bool anyFilter;
    Sort sort;
  };
  // Input of the wrong shape reads as if it were absent, and missing kinds become the fallback,
  // here photo. A kinds array is different: ["audio"] holds no known name and gives an empty list,
  // not the fallback. Repeated and unknown kinds are dropped, with the first appearance setting
  // the order. A number as query becomes its text. Only a real true means ascending, so the string
  // "true" gives false, and an unknown sortBy leaves no sort at all.
  const std::vector<Case> cases = {
      {"{}", QString(), photo, false, std::nullopt},
      {"[1]", QString(), photo, false, std::nullopt},
      {R"({"query": null})", QString(), photo, false, std::nullopt},
      {R"({"query": 42, "kinds": "video"})", QStringLiteral("42"), photo, false, std::nullopt},
      {R"({"kinds": ["audio"]})", QString(), {}, false, std::nullopt},
      {R"({"kinds": ["video", 3, "video", "photo", "bogus", null]})", QString(), {CameraKind::video, CameraKind::photo},
       false, std::nullopt},
      {R"({"filters": [202403]})", QString(), photo, false, std::nullopt},
      {R"({"filters": {"dualOnly": true}})", QString(), photo, true, std::nullopt},
      {R"({"sortBy": "size", "ascending": "true"})", QString(), photo, false, std::make_pair(CameraSortBy::size, false)},
      {R"({"sortBy": "name", "ascending": true})", QString(), photo, false, std::make_pair(CameraSortBy::name, true)},
      {R"({"sortBy": "colour", "ascending": true})", QString(), photo, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ReadSearch read = readSearch(Json::parse(c.text), photo);
    EXPECT_EQ(read.state.query, c.query);
    EXPECT_EQ(read.state.kinds, c.kinds);
    EXPECT_EQ(read.state.filters.any(), c.anyFilter);
    EXPECT_EQ(read.sort, c.sort);
  }
}

TEST(SearchFormsTest, TheSavedListKeepsObjectsAndReplacesByName) {
  // Valid JSON that is not a list gives an empty list, while text that cannot be parsed throws.
  EXPECT_TRUE(savedSearchesOf("{}").empty());
  EXPECT_EQ(savedSearchesOf(R"([{"name":"a"}, 3, "b", null, {"name":"c"}])").size(), 2u);
  EXPECT_THROW(savedSearchesOf("[{"), std::runtime_error);

  std::vector<Json> list = savedSearchesOf(R"([{"name":"a","query":"1"},{"name":"b"},{"name":"a","query":"2"}])");
  // Both entries named "a" go and the new one is put at the end: three minus two plus one leaves
  // two, with "b" first.
  list = withSavedSearch(std::move(list), QStringLiteral("a"), Json{{"name", "a"}, {"query", "3"}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["name"], "b");
  EXPECT_EQ(list[1]["query"], "3");
}

TEST(SearchFormsTest, TheSummaryNamesQueryCountsAndSort) {
  struct Case {
    const char* text;
    const char* summary;
  };
  // Parts that are absent or empty are skipped along with their separator, and a count of one
  // takes the singular. Kinds and dualOnly are not mentioned, so a search with nothing else gives
  // an empty line. An unknown sortBy is left out, as it is when reading.
  const std::vector<Case> cases = {
      {R"({"name":"x","query":"red","filters":{"months":[202401,202402]},"sortBy":"size","ascending":false})",
       "\"red\" · 2 months · Size ↓"},
      {R"({"filters":{"folders":["roll"],"places":["a","b","c"]},"sortBy":"date","ascending":true})",
       "1 folder · 3 places · Date ↑"},
      {R"({"filters":{"months":[202401],"folders":["a","b"],"places":["a"]}})", "1 month · 2 folders · 1 place"},
      {R"({"query":"","kinds":["photo"],"filters":{"dualOnly":true}})", ""},
      {R"({"query":"a","sortBy":"bogus"})", "\"a\""},
  };
  for (const Case& c : cases) EXPECT_EQ(describeSearch(Json::parse(c.text)), QString::fromUtf8(c.summary)) << c.text;
}

TEST(SearchFormsTest, OnlyRollHitsOfItemsStillThereBecomeEntriesInHitOrder) {
  const std::vector<CameraItem> items = {itemAt(1000), itemAt(2000), itemAt(3000)};
  // Of these four hits, 9999 matches no item, and 2000 matches one by key but comes from a folder,
  // so both are dropped. The other two keep the order of the hits, 3000 before 1000, not that of
  // the items.
  const std::vector<PhotoHit> hits = {
      {QStringLiteral("roll:3000"), {}, PhotoSources::roll, {}},
      {QStringLiteral("roll:9999"), {}, PhotoSources::roll, {}},
      {QStringLiteral("roll:2000"), {}, PhotoSources::folder(QStringLiteral("/pics")), {}},
      {QStringLiteral("roll:1000"), {}, PhotoSources::roll, {}},
  };
  std::vector<QString> ids;
  for (const CameraEntry& entry : entriesForHits(hits, items)) ids.push_back(entry.id());
  EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("roll:3000"), QStringLiteral("roll:1000")}));
  // Once an item leaves the roll its result goes too.
  const std::vector<CameraEntry> left = stillInRoll(entriesForHits(hits, items), {items[0], items[1]});
  // The roll passed here lacks the item of 3000, so only 1000 remains.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front().id(), QStringLiteral("roll:1000"));

  // Both kinds switched off still asks for both.
  EXPECT_EQ(indexKindsFor({}), (std::set<int>{kIndexKindPhoto, kIndexKindVideo}));
  EXPECT_EQ(indexKindsFor({CameraKind::video}), std::set<int>{kIndexKindVideo});
}

TEST(SearchFormsTest, TheBoxTexts) {
  // The first number is how many are indexed and the second the total. "Paused" appears only while
  // some are outstanding: with 3,000 of 3,000 done, the true no longer shows.
  EXPECT_EQ(indexStatus({1204, 3000, 0}, true), QStringLiteral("Indexed 1,204 of 3,000 · Paused"));
  EXPECT_EQ(indexStatus({0, 3, 0}, false), QStringLiteral("Indexed 0 of 3"));
  EXPECT_EQ(indexStatus({3000, 3000, 2}, true), QStringLiteral("All 3,000 indexed"));
  EXPECT_EQ(resultLine(2, 0), QStringLiteral("2 found, best match first."));
  // With nothing found, the second argument picks the advice: 5 suggests other words, while 0 says
  // that indexing is still going on.
  EXPECT_EQ(resultLine(0, 5), QStringLiteral("Nothing found. Try other words."));
  EXPECT_EQ(resultLine(0, 0), QStringLiteral("Nothing found yet: your photos are still being indexed."));
}

}  // namespace
}  // namespace kelvo
