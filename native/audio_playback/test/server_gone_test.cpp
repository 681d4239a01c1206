// The media player's road (Qt Multimedia on GStreamer) with a private sound
// server for speakers: a server that goes away while a sound plays stops
// or pauses the playing, and the program still ends.
#include "kelvo/audio_playback/audio_playback_service.h"

#include "sound_server.h"
#include "test_support.h"
#include "tone_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace kelvo {
AudioPlaybackService* makeAudioPlaybackServiceForTesting();

namespace {

using namespace std::chrono_literals;

constexpr char kChild[] = "KELVO_SERVER_GONE_CHILD";

// The next of the child's own lines (the test runner's lines between them
// are passed over); empty once it ended without one.
QByteArray nextSaid(QProcess& child) {
  QByteArray line;
  testing::waitUntil(
      [&] {
        while (child.canReadLine()) {
          line = child.readLine().trimmed();
          if (line.startsWith("said: ")) return true;
        }
        return child.state() == QProcess::NotRunning && !child.canReadLine();
      },
      120s);
  return line.startsWith("said: ") ? line.mid(6) : QByteArray();
}

// In the child: plays a compressed sound on the server the parent started,
// says "playing", and once the server went says how the player stands.
TEST(AudioPlaybackServerGone, Child) {
  if (qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP() << "run by the test below";
  testing::ScratchFolder folder;
  const QString path = testing::aacTone(folder, "tone.m4a", 15);
  ASSERT_FALSE(path.isEmpty());
  std::unique_ptr<AudioPlaybackService> service(makeAudioPlaybackServiceForTesting());
  auto player = service->open(path);
  testing::run(player->initialize());
  player->play();
  ASSERT_TRUE(testing::waitUntil([&] { return player->value().position > 500ms; }, 30s));
  std::printf("said: playing\n");
  std::fflush(stdout);
  // The parent kills the server now and answers with a line.
  std::string line;
  std::getline(std::cin, line);
  // Stopped or paused, where the sound stopped: not told as playing on.
  const bool stopped = testing::waitUntil([&] { return !player->value().playing; }, 30s);
  std::printf("said: %s\n", stopped ? "stopped" : "still playing");
  std::fflush(stdout);
}

TEST(AudioPlaybackServerGone, AServerThatGoesAwayStopsThePlayingAndTheProgramStillEnds) {
  if (!qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP() << "the child's own run";
  testing::SoundServer server;
  QString why;
  if (!server.start(&why)) GTEST_SKIP() << "no sound server can run here: " << why.toStdString();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kChild, "1");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AudioPlaybackServerGone.Child"});
  ASSERT_EQ(nextSaid(child), "playing");
  server.kill();
  child.write("gone\n");
  EXPECT_EQ(nextSaid(child), "stopped");
  QElapsedTimer ending;
  ending.start();
  const bool ended = child.waitForFinished(30'000);
  if (!ended) child.kill();
  ASSERT_TRUE(ended) << "the program never ended";
  EXPECT_LT(ending.elapsed(), 10'000);
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo
