// A stored roll that does not read whole: whatever its shape, it is kept
// aside before the roll is stored again, the user is told once where, and
// what did read keeps its fields; each element is read as far as it reads,
// and one that gives no item is named and its file found again.
#include "roll_test_support.h"

#include "clock.h"

#include <QDir>
#include <QFile>

#include <map>
#include <optional>

namespace kelvo {
namespace {

using testing::RollTest;
using testing::run;
using testing::storedItem;
using testing::writeFile;

class DamagedRoll : public RollTest {
 protected:
  // A preferences file holding `roll` as the stored roll, as a sync tool or
  // another version may have left it.
  void storeRaw(const Json& roll) {
    closeStore();
    writeFile(storePath(), QByteArray::fromStdString(Json{{CameraRoll::kRollKey.toStdString(), roll}}.dump()));
    store = std::make_unique<Preferences>(storePath());
  }
  // The roll and its store as the end of a run leaves them.
  void closeStore() {
    if (roll) run(roll->idle());
    run(store->flush());
    roll.reset();
    settings.reset();
    store.reset();
  }
  QString storePath() const { return scratch.file(QStringLiteral("preferences.json")); }
  QStringList copies() const {
    return QDir(scratch.path()).entryList({QStringLiteral("preferences.json.camera.roll.unreadable-*")}, QDir::Files);
  }
};

TEST_F(DamagedRoll, AnyShapeIsKeptAsideAndToldOnceAndWhatReadsKeepsItsFields) {
  const QString kept = inCamera(QStringLiteral("kept.jpg"));
  const Json words = Json::array({{{"start", 0}, {"end", 1000}, {"text", "hello"}}});
  const Json readable = storedItem(kept, "photo", "2024-05-03T10:00:00.000Z", {{"words", words}});
  const Json badTime = storedItem(inCamera(QStringLiteral("seventeen.jpg")), "photo", "", {{"takenAt", 17}});
  const Json notATime = storedItem(inCamera(QStringLiteral("later.jpg")), "photo", "not a time");
  const Json badWords = storedItem(inCamera(QStringLiteral("talk.jpg")), "photo", "2024-05-01T10:00:00.000Z",
                                   {{"words", Json::array({{{"start", 0}, {"text", "no end"}}})}});
  struct Case {
    const char* name;
    Json stored;
    bool keepsItem;  // the readable item is listed with its fields
  };
  const std::vector<Case> cases = {
      {"a number", Json(42), false},
      {"an object", Json{{"path", kept.toStdString()}}, false},
      {"JSON text that is not a list", Json(R"({"items": []})"), false},
      {"text that is not JSON", Json(R"([{"path": "/a.jpg", "ki)"), false},
      {"a list with items that do not read", Json(Json::array({readable, badTime, notATime, badWords}).dump()), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& copy : copies()) QFile::remove(scratch.file(copy));
    writeFile(kept, "a");
    storeRaw(c.stored);
    loadedRoll();

    const QStringList aside = copies();
    ASSERT_EQ(aside.size(), 1);
    const QString copy = scratch.file(aside.front());
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), c.stored.is_string() ? c.stored.get<std::string>() : c.stored.dump());
    EXPECT_EQ(store->takeNotices(),
              QStringList{QStringLiteral("The stored camera roll could not be read; it was kept aside as %1.").arg(copy)});
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].path(), kept);
    if (c.keepsItem) {
      ASSERT_EQ(stored().size(), 1u);
      EXPECT_EQ(stored()[0]["takenAt"], readable["takenAt"]);
      EXPECT_EQ(stored()[0]["words"], words);
      EXPECT_EQ(items()[0].takenAt(), QDateTime(QDate(2024, 5, 3), QTime(10, 0), Qt::UTC));
      EXPECT_EQ(items()[0].words().size(), 1u);
    }

    // The next start reads what was stored after the copy: nothing more
    // is kept aside or said.
    closeStore();
    store = std::make_unique<Preferences>(storePath());
    loadedRoll();
    EXPECT_EQ(copies().size(), 1);
    EXPECT_TRUE(store->takeNotices().isEmpty());
  }
}

TEST_F(DamagedRoll, EachElementReadsAsFarAsItReadsAndOneThatGivesNoItemIsFoundAgainOrNamed) {
  const auto span = [](int start, int end, const char* text) { return Json{{"start", start}, {"end", end}, {"text", text}}; };
  const QString good = writeFile(inCamera(QStringLiteral("Kelvo 2024-05-03 10.00.00.jpg")), "good");
  const QString spans = writeFile(inCamera(QStringLiteral("Kelvo 2024-05-02 10.00.00.jpg")), "spans");
  const QString sound = writeFile(soundFolder() + QStringLiteral("/Interview.m4a"), "sound");
  const QString bare = writeFile(inCamera(QStringLiteral("beach.jpg")), "bare");
  const QString lost = writeFile(soundFolder() + QStringLiteral("/Lost.m4a"), "lost");
  const QString holiday = writeFile(inCamera(QStringLiteral("holiday.jpg")), "holiday");
  const QString memo = writeFile(soundFolder() + QStringLiteral("/memo two.m4a"), "memo");
  const QString gone = inCamera(QStringLiteral("gone.jpg"));
  storeRaw(Json(Json::array({storedItem(good, "photo", "2024-05-03T10:00:00.000Z",
                                        {{"words", Json::array({span(0, 1000, "hello")})}}),
                             storedItem(spans, "photo", "2024-05-02T10:00:00.000Z",
                                        {{"words", Json::array({span(0, 900, "kept"), {{"start", 0}, {"text", "no end"}}})}}),
                             storedItem(sound, "audio", "not a time", {{"words", Json::array({span(0, 500, "said")})}}),
                             Json{{"path", bare.toStdString()}, {"kind", "photo"}},
                             storedItem(lost, "Sound", "2024-05-01T10:00:00.000Z"), Json(42),
                             storedItem(holiday, "image", "2024-05-04T10:00:00.000Z"),
                             storedItem(memo, "Audio", "2024-05-05T10:00:00.000Z"),
                             storedItem(gone, "picture", "2024-05-06T10:00:00.000Z")})
                     .dump()));
  const QDateTime reading(QDate(2026, 1, 5), QTime(12, 0));
  std::optional<Clock::Override> clock;
  clock.emplace([reading] { return reading; });
  loadedRoll();
  clock.reset();
  const std::int64_t readingMicros = reading.toMSecsSinceEpoch() * 1000;

  std::map<QString, CameraItem> listed;
  for (const CameraItem& item : items()) listed.emplace(item.path(), item);
  ASSERT_EQ(listed.size(), 7u) << paths().join(QStringLiteral(", ")).toStdString();
  for (const QString& path : {good, spans, sound, bare, lost, holiday, memo})
    ASSERT_TRUE(listed.count(path)) << path.toStdString();
  EXPECT_EQ(listed.at(good).takenAt(), QDateTime(QDate(2024, 5, 3), QTime(10, 0), Qt::UTC));
  EXPECT_EQ(listed.at(good).words(), std::vector<TimedWords>{*TimedWords::fromJson(span(0, 1000, "hello"))});
  EXPECT_EQ(listed.at(spans).takenAt(), QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC));
  EXPECT_EQ(listed.at(spans).words(), std::vector<TimedWords>{*TimedWords::fromJson(span(0, 900, "kept"))});
  // A time that does not read is the time of reading, each item's its own
  // microsecond (the entry ids are made of it).
  EXPECT_EQ(listed.at(sound).kind(), CameraKind::audio);
  EXPECT_EQ(listed.at(sound).words(), std::vector<TimedWords>{*TimedWords::fromJson(span(0, 500, "said"))});
  EXPECT_EQ(listed.at(sound).takenAtMicros(), readingMicros);
  // Only a path and a kind: named by its path, no MIME type, taken at the time of reading.
  EXPECT_EQ(listed.at(bare).name(), bare);
  EXPECT_EQ(listed.at(bare).mime(), QString());
  EXPECT_EQ(listed.at(bare).takenAtMicros(), readingMicros + 1);

  // The elements of no kind of the roll whose files the rescan found again
  // are listed and not named; the one whose file is gone is named by its
  // path, the one that is not an object by its place.
  const QStringList aside = copies();
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(store->takeNotices().join(QLatin1Char(' ')),
            QStringLiteral("The stored camera roll could not be read; it was kept aside as %1. Not listed, as "
                           "they could not be read: item 6 of the list, \"%2\".")
                .arg(scratch.file(aside.front()), gone));
  EXPECT_EQ(listed.at(lost).kind(), CameraKind::audio);
  EXPECT_EQ(listed.at(holiday).kind(), CameraKind::photo);
  EXPECT_EQ(listed.at(memo).kind(), CameraKind::audio);

  // What was listed is stored: the next start lists it all again and says nothing.
  closeStore();
  store = std::make_unique<Preferences>(storePath());
  loadedRoll();
  EXPECT_EQ(items().size(), 7u);
  EXPECT_EQ(copies().size(), 1);
  EXPECT_TRUE(store->takeNotices().isEmpty());
}

// Elements that give no item beside one that reads whole: the stored roll
// is kept aside before it is written over, and the notice names five of
// them at most, counting the rest.
TEST_F(DamagedRoll, ElementsThatGiveNoItemAreKeptAsideAndNamedFiveAtMost) {
  const QString kept = writeFile(inCamera(QStringLiteral("kept.jpg")), "a");
  const auto places = [](int from, int to) {
    QStringList named;
    for (int i = from; i <= to; ++i) named << QStringLiteral("item %1 of the list").arg(i);
    return named.join(QStringLiteral(", "));
  };
  struct Case {
    int unread;
    QString said;
  };
  const std::vector<Case> cases = {
      {1, QStringLiteral("Not listed, as it could not be read: item 2 of the list.")},
      {5, QStringLiteral("Not listed, as they could not be read: %1.").arg(places(2, 6))},
      {6, QStringLiteral("Not listed, as they could not be read: %1 and 1 more.").arg(places(2, 6))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unread);
    for (const QString& copy : copies()) QFile::remove(scratch.file(copy));
    Json list = Json::array({storedItem(kept, "photo", "2024-05-03T10:00:00.000Z")});
    for (int i = 0; i < c.unread; ++i) list.push_back(Json(i));
    storeRaw(Json(list.dump()));
    loadedRoll();
    ASSERT_EQ(items().size(), 1u);
    const QStringList aside = copies();
    ASSERT_EQ(aside.size(), 1) << "written over untold";
    EXPECT_EQ(store->takeNotices(),
              QStringList({QStringLiteral("The stored camera roll could not be read; it was kept aside as %1.")
                               .arg(scratch.file(aside.front())),
                           c.said}));
    closeStore();
    store = std::make_unique<Preferences>(storePath());
  }
}

}  // namespace
}  // namespace kelvo
