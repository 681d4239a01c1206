#include "services/media_facts.h"

#include "services/ffmpeg_media_io.h"

#include "roll_fixture.h"

#include "json_files.h"

#include <qcoro/qcorotimer.h>

#include <QFile>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::waitUntil;
using testing::writeFile;

class MediaFactsTest : public testing::MediaTest {
 protected:
  QString lengthsFile() const { return scratch.file(QStringLiteral("video_lengths.json")); }
  Json storedLengths() const { return readJsonFile(lengthsFile()).value; }
  QString clip(const QString& name, double seconds) { return makeClip(name, {.seconds = seconds, .sound = false}); }
};

MediaFacts::Prober realProbe() {
  return [](QString path) { return videoLength(std::move(path)); };
}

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
    EXPECT_EQ(facts.knownLength(one), std::chrono::milliseconds(first->count() / 1000));
    EXPECT_FALSE(run(facts.length(text)));
    EXPECT_FALSE(facts.knownLength(text));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(lengthsFile()); }));
    const Json stored = storedLengths();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.begin().key(), one.toStdString());  // in the order they came
    EXPECT_EQ(stored[one.toStdString()], first->count() / 1000);
  }
  MediaFacts next(lengthsFile(), refusingProbe());
  EXPECT_FALSE(next.knownLength(one));  // the file is read at the first request
  EXPECT_TRUE(run(next.length(one)));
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
  log->most = std::max(log->most, ++log->active);
  co_await QCoro::sleepFor(60ms);
  --log->active;
  co_return MediaFacts::Length(path.size() * 1000);
}

QCoro::Task<void> ask(MediaFacts* facts, QString path, std::optional<MediaFacts::Length>* out) {
  auto asking = facts->length(std::move(path));
  *out = co_await std::move(asking);
}

TEST_F(MediaFactsTest, AtMostTwoProbesRunAndTheOthersWaitInTurn) {
  ProbeLog log;
  MediaFacts facts(lengthsFile(), [&log](QString path) { return slowProbe(&log, std::move(path)); });
  const QStringList paths{QStringLiteral("/a"), QStringLiteral("/bb"), QStringLiteral("/ccc"), QStringLiteral("/dddd"),
                          QStringLiteral("/eeeee")};
  std::vector<std::optional<MediaFacts::Length>> answers(paths.size() + 1);
  std::vector<QCoro::Task<void>> asking;
  for (int i = 0; i < paths.size(); ++i) asking.push_back(ask(&facts, paths[i], &answers[i]));
  asking.push_back(ask(&facts, paths[0], &answers[paths.size()]));  // the same path again: shares the probe
  ASSERT_TRUE(waitUntil([&] { return facts.running() == 2; }));
  EXPECT_EQ(facts.waiting(), 3);
  for (auto& task : asking) run(std::move(task));
  EXPECT_EQ(log.most, 2);
  EXPECT_EQ(log.calls, 5);
  EXPECT_EQ(log.started, paths);
  for (int i = 0; i < paths.size(); ++i) EXPECT_EQ(answers[i], MediaFacts::Length(paths[i].size() * 1000));
  EXPECT_EQ(answers.back(), answers.front());
  EXPECT_EQ(facts.running(), 0);
}

TEST_F(MediaFactsTest, AStoredLengthOfZeroIsProbedAgainAndABrokenFileIsReplaced) {
  writeFile(lengthsFile(), R"({"/zero": 0, "/minus": -5, "/known": 1500.7, "/text": "12"})");
  ProbeLog log;
  {
    MediaFacts facts(lengthsFile(), [&log](QString path) { return slowProbe(&log, std::move(path)); });
    EXPECT_EQ(run(facts.length(QStringLiteral("/known"))), std::optional<MediaFacts::Length>(1500ms));
    EXPECT_EQ(run(facts.length(QStringLiteral("/zero"))), std::optional<MediaFacts::Length>(5000us));
    EXPECT_EQ(log.calls, 1);
    ASSERT_TRUE(waitUntil([&] { return storedLengths().value("/zero", Json()) == 5; }));
    EXPECT_EQ(storedLengths(), Json::parse(R"({"/zero": 5, "/minus": -5, "/known": 1500})"));
  }
  writeFile(lengthsFile(), "{broken");
  MediaFacts facts(lengthsFile(), [&log](QString path) { return slowProbe(&log, std::move(path)); });
  EXPECT_TRUE(run(facts.length(QStringLiteral("/x"))));
  ASSERT_TRUE(waitUntil([&] { return storedLengths() == Json::parse(R"({"/x": 2})"); }));
}

TEST_F(MediaFactsTest, AStoredLengthWhoseMicrosecondsNoInt64HoldsIsLeftOut) {
  writeFile(lengthsFile(), R"({"/real": 1e300, "/unsigned": 18446744073709551615, "/integer": 9223372036854775807,)"
                           R"( "/longest": 9223372036854775, "/short": 5})");
  std::vector<QString> order;
  const QHash<QString, std::int64_t> lengths = readLengths(lengthsFile(), &order);
  EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("/longest"), QStringLiteral("/short")}));
  MediaFacts facts(lengthsFile(), refusingProbe());
  EXPECT_EQ(run(facts.length(QStringLiteral("/longest"))), std::optional<MediaFacts::Length>(9223372036854775ms));
  EXPECT_EQ(facts.knownLength(QStringLiteral("/real")), std::nullopt);
}

TEST_F(MediaFactsTest, FileSizesAreReadOncePerPath) {
  MediaFacts facts(lengthsFile(), refusingProbe());
  const QString path = scratch.file(QStringLiteral("grows.jpg"));
  EXPECT_FALSE(facts.fileSize(path));
  writeFile(path, "12345");
  EXPECT_EQ(facts.fileSize(path), std::optional<std::int64_t>(5));
  writeFile(path, "1234567890");
  EXPECT_EQ(facts.fileSize(path), std::optional<std::int64_t>(5));
}

}  // namespace
}  // namespace kelvo
