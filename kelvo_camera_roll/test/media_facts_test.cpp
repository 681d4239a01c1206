/*
 * Exercises MediaFacts, which tells a media file's length and size and keeps measured lengths in a
 * JSON store. The tests hand it a probe of their choice: one that really measures the video, one
 * that fails the test when called, or a slow one that logs its calls. A request goes to length(),
 * which answers from a stored entry whose file stamp still fits and otherwise probes. Saving
 * happens some time after the answer, so tests wait for the store's contents before going on. A
 * second MediaFacts over the same store plays the program's next run.
 */
#include "services/media_facts.h"

#include "services/ffmpeg_media_io.h"

#include "roll_fixture.h"

#include "file_stamp.h"
#include "json_files.h"

#include <qcoro/qcorotimer.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cmath>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::waitUntil;
using testing::writeFile;

class MediaFactsTest : public testing::MediaTest {
 protected:
  QString lengthsFile() const { return scratch.file(QStringLiteral("video_lengths.json")); }
  // Anything but an object reads as an empty one, so a polling test can call size() and value() on
  // the result before the first save or over a broken store.
  Json storedLengths() const {
    Json read = readJsonFile(lengthsFile()).value;
    return read.is_object() ? read : Json::object();
  }
  QString clip(const QString& name, double seconds) { return makeClip(name, {.seconds = seconds, .sound = false}); }
  // A file that is there, for a probe that does not read it.
  QString file(const QString& name) const { return writeFile(scratch.file(name), "x"); }
  // Its stored form: a length kept with the stamp of the file now there.
  Json stamped(const QString& path, const Json& length) const {
    // The stamp is taken when this is called, so call it after the last write to the file, or the
    // expected entry will not match.
    return Json{{"length", length}, {"stamp", fileStamp(QFileInfo(path)).toStdString()}};
  }
};

MediaFacts::Prober realProbe() {
  return [](QString path) { return videoLength(std::move(path)); };
}

// Proves an answer came from the store. ADD_FAILURE records the failure and goes on; the fatal
// macros end in a plain return, which a coroutine may not contain.
MediaFacts::Prober refusingProbe() {
  return [](QString path) -> QCoro::Task<std::optional<MediaFacts::Length>> {
    ADD_FAILURE() << "probed " << path.toStdString();
    co_return std::nullopt;
  };
}

TEST_F(MediaFactsTest, RealLengthsAreProbedStoredAndReadBackNextRun) {
  const QString one = clip(QStringLiteral("one.mp4"), 1.0);
  const QString two = clip(QStringLiteral("two.mp4"), 2.0);
  const QString text = writeFile(scratch.file(QStringLiteral("notes.mp4")), "not a video");
  {
    MediaFacts facts(lengthsFile(), realProbe());
    const auto first = run(facts.length(one));
    const auto second = run(facts.length(two));
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(double(first->count()), 1'000'000, 50'000);
    EXPECT_NEAR(double(second->count()), 2'000'000, 50'000);
    // Probes answer in microseconds and the store keeps whole milliseconds, cut off rather than
    // rounded: 1,021,900 becomes 1021.
    EXPECT_EQ(facts.knownLength(one), std::chrono::milliseconds(first->count() / 1000));
    // A file that gives no length leaves no entry either: three files are asked for, and the store
    // comes to two.
    EXPECT_FALSE(run(facts.length(text)));
    EXPECT_FALSE(facts.knownLength(text));
    // Each length is saved a while after it came: both once the later one is.
    ASSERT_TRUE(waitUntil([&] { return storedLengths().size() == 2; }));
    const Json stored = storedLengths();
    EXPECT_EQ(stored.begin().key(), one.toStdString());  // in the order they came
    EXPECT_EQ(stored[one.toStdString()],
              (Json{{"length", first->count() / 1000}, {"stamp", fileStamp(QFileInfo(one)).toStdString()}}));
  }
  // The first object is gone with its scope, so the store alone can supply these lengths.
  MediaFacts next(lengthsFile(), refusingProbe());
  EXPECT_FALSE(next.knownLength(one));  // the file is read at the first request
  EXPECT_TRUE(run(next.length(one)));
  // The request for one.mp4 read the whole store, so this length is known without a request of its
  // own.
  EXPECT_TRUE(next.knownLength(two));
}

// A probe that takes 60 ms and notes how many run at once and in which order they start.
struct ProbeLog {
  int active = 0;
  int most = 0;
  int calls = 0;
  QStringList started;
};

QCoro::Task<std::optional<MediaFacts::Length>> slowProbe(ProbeLog* log, QString path) {
  ++log->calls;
  log->started << path;
  // The count goes up before it is compared, so the running probe is included in its own peak.
  log->most = std::max(log->most, ++log->active);
  co_await QCoro::sleepFor(60ms);
  --log->active;
  // One millisecond for each character of the path, so paths of different lengths get different
  // answers: 20 characters give 20,000 microseconds, stored as 20.
  co_return MediaFacts::Length(path.size() * 1000);
}

// A QCoro task starts running when it is called, so the request is made at once. The target of
// `out` must stay in place until the task ends.
QCoro::Task<void> ask(MediaFacts* facts, QString path, std::optional<MediaFacts::Length>* out) {
  auto asking = facts->length(std::move(path));
  *out = co_await std::move(asking);
}

TEST_F(MediaFactsTest, AtMostTwoProbesRunAndTheOthersWaitInTurn) {
  ProbeLog log;
  MediaFacts facts(lengthsFile(), [&log](QString path) { return slowProbe(&log, std::move(path)); });
  const QStringList paths{file(QStringLiteral("a")), file(QStringLiteral("bb")), file(QStringLiteral("ccc")),
                          file(QStringLiteral("dddd")), file(QStringLiteral("eeeee"))};
  // Sized up front, because the tasks hold pointers into it and growing it would move the
  // elements.
  std::vector<std::optional<MediaFacts::Length>> answers(paths.size() + 1);
  std::vector<QCoro::Task<void>> asking;
  for (int i = 0; i < paths.size(); ++i) asking.push_back(ask(&facts, paths[i], &answers[i]));
  asking.push_back(ask(&facts, paths[0], &answers[paths.size()]));  // the same path again: shares the probe
  ASSERT_TRUE(waitUntil([&] { return facts.running() == 2; }));
  // Six requests are open: two probes run, three wait, and the repeated path counts in neither
  // number because it shares the first probe.
  EXPECT_EQ(facts.waiting(), 3);
  for (auto& task : asking) run(std::move(task));
  EXPECT_EQ(log.most, 2);
  EXPECT_EQ(log.calls, 5);
  // Waiting requests start first come, first served.
  EXPECT_EQ(log.started, paths);
  for (int i = 0; i < paths.size(); ++i) EXPECT_EQ(answers[i], MediaFacts::Length(paths[i].size() * 1000));
  EXPECT_EQ(answers.back(), answers.front());
  EXPECT_EQ(facts.running(), 0);
}

TEST_F(MediaFactsTest, AStoredLengthOfZeroIsProbedAgainAndABrokenFileIsReplaced) {
  const QString zero = file(QStringLiteral("zero")), minus = file(QStringLiteral("minus")),
                known = file(QStringLiteral("known")), text = file(QStringLiteral("text"));
  Json lengths = Json::object();
  lengths[zero.toStdString()] = stamped(zero, 0);
  lengths[minus.toStdString()] = -5;
  // The fraction is cut off, so this is served as 1500 ms and written back as 1500.
  lengths[known.toStdString()] = stamped(known, 1500.7);
  // A string is no length, even one that spells a number; this entry is missing from the store
  // after the next save.
  lengths[text.toStdString()] = stamped(text, "12");
  writeFile(lengthsFile(), QByteArray::fromStdString(lengths.dump()));
  ProbeLog log;
  {
    MediaFacts facts(lengthsFile(), [&log](QString path) { return slowProbe(&log, std::move(path)); });
    EXPECT_EQ(run(facts.length(known)), std::optional<MediaFacts::Length>(1500ms));
    EXPECT_EQ(run(facts.length(zero)), std::optional<MediaFacts::Length>(zero.size() * 1000us));
    // The one call was for the zero; the known length was served from the store.
    EXPECT_EQ(log.calls, 1);
    const Json probed = stamped(zero, zero.size());
    ASSERT_TRUE(waitUntil([&] { return storedLengths().value(zero.toStdString(), Json()) == probed; }));
    // A save writes the whole store anew: the entry without a stamp that nobody asked for keeps
    // its -5, while the string entry is gone.
    Json expected = Json::object();
    expected[zero.toStdString()] = probed;
    expected[minus.toStdString()] = -5;
    expected[known.toStdString()] = stamped(known, 1500);
    EXPECT_EQ(storedLengths(), expected);
  }
  // A store that does not parse counts as empty, and the next save replaces it.
  writeFile(lengthsFile(), "{broken");
  MediaFacts facts(lengthsFile(), [&log](QString path) { return slowProbe(&log, std::move(path)); });
  const QString x = file(QStringLiteral("x"));
  EXPECT_TRUE(run(facts.length(x)));
  Json only = Json::object();
  only[x.toStdString()] = stamped(x, x.size());
  ASSERT_TRUE(waitUntil([&] { return storedLengths() == only; }));
}

// Stored milliseconds are multiplied by 1000, and the product must fit a signed 64-bit integer,
// whose maximum is 9223372036854775807.
TEST_F(MediaFactsTest, AStoredLengthWhoseMicrosecondsNoInt64HoldsIsLeftOut) {
  const QString longest = file(QStringLiteral("longest")), real = file(QStringLiteral("real"));
  Json lengths = Json::object();
  // Far beyond the range of any 64-bit integer, so it has to be refused before it is converted to
  // one.
  lengths[real.toStdString()] = stamped(real, 1e300);
  lengths["/unsigned"] = 18446744073709551615ull;
  // Fits as milliseconds but overflows once multiplied by 1000.
  lengths["/integer"] = 9223372036854775807ll;
  // The largest that fits: times 1000 it is 9223372036854775000, while one millisecond more would
  // pass the maximum.
  lengths[longest.toStdString()] = stamped(longest, 9223372036854775ll);
  lengths["/short"] = 5;
  writeFile(lengthsFile(), QByteArray::fromStdString(lengths.dump()));
  std::vector<QString> order;
  const QHash<QString, StoredLength> read = readLengths(lengthsFile(), &order);
  // Keys come back in the order of the file, without the three refused; a length without a stamp
  // is still read.
  EXPECT_EQ(order, (std::vector<QString>{longest, QStringLiteral("/short")}));
  MediaFacts facts(lengthsFile(), refusingProbe());
  EXPECT_EQ(run(facts.length(longest)), std::optional<MediaFacts::Length>(9223372036854775ms));
  // The request above has loaded the store, so no answer here means the entry was left out, not
  // that nothing was read yet.
  EXPECT_EQ(facts.knownLength(real), std::nullopt);
}

// A length belongs to the file it was measured from: a file written over
// in place by another program is measured again, while the program runs
// and in its next run, and a length read back is served without a probe
// only while the file is the one it was measured from.
TEST_F(MediaFactsTest, AFileWrittenOverInPlaceIsMeasuredAgainNowAndInTheNextRun) {
  const QString path = clip(QStringLiteral("clip.mp4"), 2.0);
  const QByteArray shorter = testing::readFile(clip(QStringLiteral("short.mp4"), 1.0));
  const QByteArray longer = testing::readFile(path);
  const auto writeOver = [&](const QByteArray& bytes, int seconds) {
    QFile over(path);
    ASSERT_TRUE(over.open(QIODevice::WriteOnly | QIODevice::Truncate));  // the same file, not a new one
    over.write(bytes);
    // A change time of its own, as a write a while later gives it.
    ASSERT_TRUE(over.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
  };
  // No length counts as not near. The margin is 0.05 s, far less than the second between the two
  // clips.
  const auto near = [](const std::optional<MediaFacts::Length>& length, double seconds) {
    return length && std::abs(double(length->count()) - seconds * 1e6) < 50'000;
  };
  int probes = 0;
  const MediaFacts::Prober counted = [&probes](QString file) {
    ++probes;
    return videoLength(std::move(file));
  };
  {
    MediaFacts facts(lengthsFile(), counted);
    EXPECT_TRUE(near(run(facts.length(path)), 2.0));
    EXPECT_EQ(facts.fileSize(path), longer.size());
    writeOver(shorter, 5);
    // The stamp is compared on each question, so the old length is withheld before anyone asks for
    // a new one.
    EXPECT_EQ(facts.knownLength(path), std::nullopt);
    EXPECT_EQ(facts.fileSize(path), shorter.size());
    EXPECT_TRUE(near(run(facts.length(path)), 1.0));
    EXPECT_TRUE(near(facts.knownLength(path), 1.0));
    EXPECT_EQ(probes, 2);
    const Json kept = stamped(path, facts.knownLength(path)->count() / 1000);
    // Waits for the save while the object still lives, since the next block depends on it.
    ASSERT_TRUE(waitUntil([&] { return storedLengths().value(path.toStdString(), Json()) == kept; }));
  }
  {
    MediaFacts facts(lengthsFile(), refusingProbe());
    EXPECT_TRUE(near(run(facts.length(path)), 1.0));  // the same file: read back
  }
  // Written over while no MediaFacts exists, so just the stored stamp can reveal the change. Ten
  // seconds ahead also sets it apart from the earlier write's five.
  writeOver(longer, 10);
  MediaFacts facts(lengthsFile(), counted);
  EXPECT_TRUE(near(run(facts.length(path)), 2.0));
  // The counter outlives the blocks: two probes in the first, none in the second, one here.
  EXPECT_EQ(probes, 3);
}

// Lengths stored by earlier versions name no file: each is measured again
// once, and kept with its file from then on; those not asked for stay.
TEST_F(MediaFactsTest, ALengthStoredWithoutItsFileIsMeasuredAgainOnce) {
  const QString path = clip(QStringLiteral("clip.mp4"), 1.0);
  Json lengths = Json::object();
  // Ten seconds for a clip of one, so an answer near one second shows that it was measured.
  lengths[path.toStdString()] = 10000;
  lengths["/elsewhere.mp4"] = 4000;
  writeFile(lengthsFile(), QByteArray::fromStdString(lengths.dump()));
  {
    MediaFacts facts(lengthsFile(), realProbe());
    const std::optional<MediaFacts::Length> length = run(facts.length(path));
    ASSERT_TRUE(length);
    EXPECT_NEAR(double(length->count()), 1'000'000, 50'000);
    Json expected = Json::object();
    expected[path.toStdString()] = stamped(path, length->count() / 1000);
    expected["/elsewhere.mp4"] = 4000;
    ASSERT_TRUE(waitUntil([&] { return storedLengths() == expected; }));
  }
  MediaFacts facts(lengthsFile(), refusingProbe());
  EXPECT_NEAR(double(run(facts.length(path))->count()), 1'000'000, 50'000);
}

TEST_F(MediaFactsTest, AFilesSizeIsThatOfTheFileNowAtItsPath) {
  // Sizes are read without the probe, which would fail the test here.
  MediaFacts facts(lengthsFile(), refusingProbe());
  const QString path = scratch.file(QStringLiteral("grows.jpg"));
  EXPECT_FALSE(facts.fileSize(path));
  writeFile(path, "12345");
  EXPECT_EQ(facts.fileSize(path), std::optional<std::int64_t>(5));
  writeFile(path, "1234567890");
  EXPECT_EQ(facts.fileSize(path), std::optional<std::int64_t>(10));
  // A folder at the path has no size to tell, whatever its name ends in.
  QDir().mkpath(scratch.file(QStringLiteral("folder.jpg")));
  EXPECT_FALSE(facts.fileSize(scratch.file(QStringLiteral("folder.jpg"))));
}

}  // namespace
}  // namespace kelvo
