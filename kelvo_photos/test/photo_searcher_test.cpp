#include "services/photo_search/photo_searcher.h"

#include "services/photo_search/photo_index_store.h"
#include "services/photo_search/photo_vectors.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace kelvo {
namespace {

using testing::ScratchFolder;

// A unit vector with `along` on the first axis and the rest on the second.
std::vector<float> towards(double along) {
  std::vector<double> v(512, 0.0);
  v[0] = along;
  v[1] = std::sqrt(1 - along * along);
  return normalized(v);
}

std::vector<float> axis(int i) {
  std::vector<float> v(512, 0.0f);
  v[static_cast<std::size_t>(i)] = 1.0f;
  return v;
}

// A unit vector pointing anywhere but along the first axis.
std::vector<float> anywhereElse(std::mt19937& random) {
  std::normal_distribution<float> normal;
  std::vector<double> v(512);
  for (double& x : v) x = normal(random);
  v[0] = 0;
  return normalized(v);
}

// Items "k0" to "k<n-1>" (or of another prefix), taken at 0 to n - 1.
std::vector<IndexItem> rowItems(int n, const QString& prefix = QStringLiteral("k")) {
  std::vector<IndexItem> items;
  for (int i = 0; i < n; ++i) {
    IndexItem it;
    it.key = prefix + QString::number(i);
    it.uri = it.key;
    it.taken = i;
    it.modified = 1;
    items.push_back(it);
  }
  return items;
}

class PhotoSearcherTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  std::unique_ptr<PhotoIndexStore> store = PhotoIndexStore::open(folder.file(QStringLiteral("index.db")));
  PhotoSearcher searcher{*store};
  SearchFilter all{{kIndexKindPhoto, kIndexKindVideo}, {PhotoSources::roll}, {}, {}};

  // Adds a photo with its vector; answers its rowid.
  std::int64_t add(const QString& key, const std::vector<float>& unit, std::int64_t taken = 1000,
                   int kind = kIndexKindPhoto, const QString& source = PhotoSources::roll, std::int64_t modified = 1) {
    IndexItem i;
    i.key = key;
    i.uri = QStringLiteral("/p/") + key;
    i.kind = kind;
    i.taken = taken;
    i.modified = modified;
    store->merge(source, 1, {i});
    SqliteStatement s(store->db().handle(), "SELECT rowid FROM photos WHERE key = ?");
    s.bind(1, key);
    EXPECT_TRUE(s.step());
    const std::int64_t rowid = s.integer(0);
    store->store({{{rowid, key, modified}, unit}});
    return rowid;
  }
  // Rows "k0" to "k<n-1>", taken at 0 to n - 1, without vectors.
  void mergeRows(int n) { store->merge(PhotoSources::roll, 1, rowItems(n)); }
  // The row of "k<i>" that mergeRows made.
  static IndexRow rowK(int i) { return {i + 1, QStringLiteral("k%1").arg(i), 1}; }
  std::vector<QString> keys(const std::vector<PhotoHit>& hits) {
    std::vector<QString> out;
    for (const PhotoHit& h : hits) out.push_back(h.key);
    return out;
  }
  std::vector<QString> find(const SearchFilter& filter, int limit = 200) {
    return keys(searcher.search(axis(0), filter, limit));
  }
};

TEST_F(PhotoSearcherTest, AnswersNothingWithoutRowsLimitOrAllowedSources) {
  EXPECT_TRUE(find(all).empty());
  add(QStringLiteral("a"), axis(0));
  EXPECT_TRUE(find(all, 0).empty());
  EXPECT_TRUE(find(SearchFilter{{0, 1}, {}, {}, {}}).empty());
  EXPECT_EQ(find(all), std::vector<QString>{QStringLiteral("a")});
  const std::vector<PhotoHit> hits = searcher.search(axis(0), all, 200);
  EXPECT_EQ(hits[0].uri, QStringLiteral("/p/a"));
  EXPECT_EQ(hits[0].source, PhotoSources::roll);
}

TEST_F(PhotoSearcherTest, AnswersOnlyScoresNearTheBestAndAboveTheFloor) {
  add(QStringLiteral("weak"), towards(0.08));
  EXPECT_TRUE(find(all).empty());

  add(QStringLiteral("best"), towards(0.31));
  add(QStringLiteral("close"), towards(0.25));
  add(QStringLiteral("closer"), towards(0.28));
  add(QStringLiteral("edge"), towards(0.22));
  add(QStringLiteral("far"), towards(0.18));
  EXPECT_EQ(find(all), (std::vector<QString>{"best", "closer", "close", "edge"}));
  EXPECT_EQ(find(all, 2), (std::vector<QString>{"best", "closer"}));
}

TEST_F(PhotoSearcherTest, FiltersByKindSourceAndTimeInBothStages) {
  const QString other = PhotoSources::folder(QStringLiteral("/pictures"));
  add(QStringLiteral("photo-2019"), axis(0), 1000);
  add(QStringLiteral("video-2019"), axis(0), 1500, kIndexKindVideo);
  add(QStringLiteral("photo-2020"), axis(0), 2000);
  add(QStringLiteral("folder"), axis(0), 1200, kIndexKindPhoto, other);

  EXPECT_EQ(find({{kIndexKindPhoto}, {PhotoSources::roll}, {}, {}}), (std::vector<QString>{"photo-2019", "photo-2020"}));
  auto inRange = find({{0, 1}, {PhotoSources::roll}, 1000, 2000});
  std::sort(inRange.begin(), inRange.end());
  EXPECT_EQ(inRange, (std::vector<QString>{"photo-2019", "video-2019"}));
  EXPECT_EQ(find({{0, 1}, {other}, {}, {}}), std::vector<QString>{QStringLiteral("folder")});

  // A row loaded under the roll that has moved to a folder since is
  // checked again on its current source.
  IndexItem moved;
  moved.key = QStringLiteral("photo-2019");
  moved.uri = QStringLiteral("/p/photo-2019");
  moved.taken = 1000;
  moved.modified = 1;
  store->merge(other, 2, {moved});
  EXPECT_EQ(find({{kIndexKindPhoto}, {PhotoSources::roll}, {}, 1600}), std::vector<QString>{});
}

// However often a row is indexed again, it keeps one slot, holding its
// current vector.
TEST_F(PhotoSearcherTest, ARowIndexedAgainIsAnsweredOnceWithItsCurrentVectorFromItsOneSlot) {
  add(QStringLiteral("changed"), axis(1));
  add(QStringLiteral("steady"), towards(0.95));
  EXPECT_EQ(find(all), std::vector<QString>{QStringLiteral("steady")});
  add(QStringLiteral("changed"), axis(0), 1000, kIndexKindPhoto, PhotoSources::roll, 2);
  EXPECT_EQ(find(all), (std::vector<QString>{"changed", "steady"}));
  add(QStringLiteral("changed"), axis(1), 1000, kIndexKindPhoto, PhotoSources::roll, 3);
  EXPECT_EQ(find(all), std::vector<QString>{QStringLiteral("steady")});
  add(QStringLiteral("changed"), axis(0), 1000, kIndexKindVideo, PhotoSources::roll, 4);
  EXPECT_EQ(find({{kIndexKindVideo}, {PhotoSources::roll}, {}, {}}), std::vector<QString>{QStringLiteral("changed")});
  EXPECT_EQ(searcher.count(), 2u);
}

// The searcher holds every row's codes from its last load: a row whose file
// changed since (its vector cleared until it is indexed again) and one
// filtered out by a change of its time are not answered from them, and the
// next best rows take their places.
TEST_F(PhotoSearcherTest, ARowChangedSinceItWasLoadedIsNotAnsweredFromItsOldCodes) {
  add(QStringLiteral("edited"), axis(0));
  add(QStringLiteral("moved"), towards(0.99));
  add(QStringLiteral("third"), towards(0.98));
  add(QStringLiteral("fourth"), towards(0.97));
  EXPECT_EQ(find(all, 2), (std::vector<QString>{"edited", "moved"}));
  IndexItem edited;
  edited.key = QStringLiteral("edited");
  edited.uri = QStringLiteral("/p/edited");
  edited.taken = 1000;
  edited.modified = 2;
  store->merge(PhotoSources::roll, 1, {edited});
  store->db().exec("UPDATE photos SET taken = 5 WHERE key = 'moved'");
  SearchFilter later = all;
  later.from = 100;
  EXPECT_EQ(find(later, 2), (std::vector<QString>{"third", "fourth"}));
}

TEST_F(PhotoSearcherTest, DeletedRowsAndMalformedCodesAreNeverAnswered) {
  add(QStringLiteral("gone"), axis(0));
  add(QStringLiteral("kept"), towards(0.99));
  EXPECT_EQ(find(all).size(), 2u);
  store->remove({QStringLiteral("gone")});
  EXPECT_EQ(find(all), std::vector<QString>{QStringLiteral("kept")});

  add(QStringLiteral("short"), axis(0));
  store->db().exec("UPDATE photos SET code = zeroblob(10) WHERE key = 'short'");
  add(QStringLiteral("later"), axis(0));
  EXPECT_EQ(find(all), (std::vector<QString>{"later", "kept"}));
  EXPECT_EQ(searcher.count(), 3u);  // gone (still a slot), kept, later

  // Stored again with a malformed code: its older, well-formed slot does
  // not answer for it.
  add(QStringLiteral("later"), axis(0), 1000, kIndexKindPhoto, PhotoSources::roll, 2);
  store->db().exec("UPDATE photos SET code = zeroblob(10) WHERE key = 'later'");
  EXPECT_EQ(find(all), std::vector<QString>{QStringLiteral("kept")});
}

TEST_F(PhotoSearcherTest, ARowStoredAfterTheNewestRowsWentIsFoundByTheNextSearch) {
  add(QStringLiteral("old"), towards(0.55));
  add(QStringLiteral("newest"), towards(0.6));
  EXPECT_EQ(find(all).size(), 2u);
  // The rows with the highest numbers go, then a vector is stored.
  store->remove({QStringLiteral("newest")});
  add(QStringLiteral("fresh"), axis(0));
  EXPECT_EQ(find(all), std::vector<QString>{QStringLiteral("fresh")});
}

TEST_F(PhotoSearcherTest, ResetReadsTheWholeTableAgain) {
  add(QStringLiteral("a"), axis(0));
  add(QStringLiteral("b"), towards(0.99));
  searcher.catchUp();
  EXPECT_EQ(searcher.count(), 2u);
  store->clear();
  searcher.reset();
  EXPECT_EQ(searcher.lastSeq(), 0);
  EXPECT_TRUE(find(all).empty());
  add(QStringLiteral("c"), axis(0));
  EXPECT_EQ(find(all), std::vector<QString>{QStringLiteral("c")});
  EXPECT_EQ(searcher.count(), 1u);
}

// Rows that went leave their slots to the rows stored after them before
// the arrays grow; what is found stays the same.
TEST_F(PhotoSearcherTest, CatchUpLoadsMoreThanOnePageGrowsItsArraysAndGivesBackTheSlotsOfRowsThatWent) {
  mergeRows(20500);
  std::vector<PhotoIndexStore::Vector> vectors;
  for (int i = 0; i < 20500; ++i) vectors.push_back({rowK(i), i == 20499 ? axis(0) : axis(2)});
  store->store(vectors);
  EXPECT_EQ(find(all), std::vector<QString>{QStringLiteral("k20499")});
  EXPECT_EQ(searcher.count(), 20500u);
  EXPECT_EQ(searcher.lastSeq(), 20500);

  std::vector<QString> gone;
  for (int i = 0; i < 10000; ++i) gone.push_back(QStringLiteral("k%1").arg(i));
  store->remove(gone);
  store->merge(PhotoSources::roll, 1, rowItems(11000, QStringLiteral("new")));
  vectors.clear();
  for (int i = 0; i < 11000; ++i)
    vectors.push_back({{20501 + i, QStringLiteral("new%1").arg(i), 1}, i == 7 ? towards(0.99) : axis(3)});
  store->store(vectors);
  EXPECT_EQ(find(all), (std::vector<QString>{"k20499", "new7"}));
  EXPECT_EQ(searcher.count(), 21500u);
}

// An index held in memory: a search large enough to share its scoring out
// finds what a file's index finds.
TEST(PhotoSearcherInMemory, AnIndexHeldInMemoryIsSearchedInPartsAsAFilesIs) {
  std::unique_ptr<PhotoIndexStore> store = PhotoIndexStore::open(QStringLiteral(":memory:"));
  constexpr int kRows = 40000;
  store->merge(PhotoSources::roll, 1, rowItems(kRows));
  std::mt19937 random(9);
  std::vector<PhotoIndexStore::Vector> vectors;
  for (int i = 0; i < kRows; ++i) {
    std::vector<float> unit = anywhereElse(random);
    if (i == kRows / 2) unit = towards(0.95);
    vectors.push_back({{i + 1, QStringLiteral("k%1").arg(i), 1}, unit});
  }
  store->store(vectors);
  PhotoSearcher searcher{*store};
  const SearchFilter all{{kIndexKindPhoto, kIndexKindVideo}, {PhotoSources::roll}, {}, {}};
  const std::vector<PhotoHit> hits = searcher.search(axis(0), all, 200);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().key, QStringLiteral("k%1").arg(kRows / 2));
}

// An index large enough for the coarse pass to run in parts side by side:
// the best rows of every part are found, in order, and a filtered part
// gives none.
// Large enough for the coarse pass and the exact scoring to be shared with
// the searcher's threads: rows "k0" to "k39999", three planted near the
// query (one at each end and one in the middle, at falling closeness), the
// rest pointing anywhere.
class LargeIndexTest : public PhotoSearcherTest {
 protected:
  static constexpr int kRows = 40000;
  const std::vector<QString> planted{QStringLiteral("k3"), QStringLiteral("k20000"), QStringLiteral("k39998")};

  void SetUp() override {
    std::mt19937 random(9);
    mergeRows(kRows);
    const std::map<int, double> near{{3, 0.95}, {kRows / 2, 0.92}, {kRows - 2, 0.89}};
    std::vector<PhotoIndexStore::Vector> vectors;
    for (int i = 0; i < kRows; ++i) {
      std::vector<float> unit = anywhereElse(random);
      if (const auto found = near.find(i); found != near.end()) {
        for (float& x : unit) x *= static_cast<float>(std::sqrt(1 - found->second * found->second));
        unit[0] = static_cast<float>(found->second);
      }
      vectors.push_back({rowK(i), unit});
    }
    store->store(vectors);
  }
};

TEST_F(LargeIndexTest, SearchedInPartsFindsTheBestOfEveryPart) {
  EXPECT_EQ(find(all), planted);
  // The same again from arrays already loaded.
  EXPECT_EQ(find(all), planted);
  // Taken from 10000 on: the first part's row is out.
  SearchFilter later = all;
  later.from = 10000;
  EXPECT_EQ(find(later), (std::vector<QString>{QStringLiteral("k20000"), QStringLiteral("k39998")}));
}

TEST_F(LargeIndexTest, BatchesReadOnOtherThreadsSeeWhatWasStoredSinceAndPassOnTheirFailures) {
  ASSERT_EQ(find(all), planted);
  // Stored after the first load: rows near the query that fill every
  // batch of the exact scoring (with the three planted ones, all of the
  // coarse candidates), every other one stored again far from the query,
  // which its old slot still offers. Whichever thread scores whichever
  // batch, each batch holds rows whose answer changed since.
  std::mt19937 random(11);
  std::normal_distribution<float> normal;
  const auto near = [&](double along) {
    std::vector<double> v(512);
    for (double& x : v) x = normal(random);
    v[0] = 0;
    std::vector<float> unit = normalized(v);
    for (float& x : unit) x *= static_cast<float>(std::sqrt(1 - along * along));
    unit[0] = static_cast<float>(along);
    return unit;
  };
  constexpr int kNear = PhotoSearcher::kCoarseCandidates - 3;
  std::vector<PhotoIndexStore::Vector> close, away;
  std::vector<QString> expected = planted;
  for (int n = 0; n < kNear; ++n) {
    const int i = 5 + n * 13;
    close.push_back({rowK(i), near(0.87 + 0.03 * n / kNear)});
    if (n % 2 == 0) away.push_back({rowK(i), axis(2)});
    else expected.push_back(QStringLiteral("k%1").arg(i));
  }
  store->store(close);
  ASSERT_EQ(find(all, PhotoSearcher::kCoarseCandidates).size(), static_cast<std::size_t>(kNear + 3));
  store->store(away);
  std::sort(expected.begin(), expected.end());
  // Each answer holds the rows' latest vectors; a few times over, so that
  // helper threads take batches.
  for (int round = 0; round < 5; ++round) {
    std::vector<QString> found = find(all, PhotoSearcher::kCoarseCandidates);
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found, expected) << "round " << round;
  }

  // Every batch fails, on whichever thread: the search reports it and the
  // searcher still answers once the table is whole again.
  store->db().exec("ALTER TABLE photos RENAME COLUMN vec TO gone");
  EXPECT_THROW(searcher.search(axis(0), all, 200), SqliteError);
  store->db().exec("ALTER TABLE photos RENAME COLUMN gone TO vec");
  EXPECT_EQ(find(all).size(), 200u);
}

}  // namespace
}  // namespace kelvo
