// The recorder on a microphone: a private sound server's null sink, heard
// through its monitor, stands in for one. A recording is a WAV FFmpeg reads;
// one whose file could not be completed is a failure, not a path.
#include "kelvo/audio_recorder/audio_recorder_service.h"

#include "sound_server.h"
#include "test_support.h"

#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>

#include <gtest/gtest.h>

namespace kelvo {
AudioRecorderService* makeAudioRecorderServiceForTesting();

namespace {

TEST(AudioRecorderDevice, RecordsAWavAndFailsWhenTheFileCannotBeCompleted) {
  testing::SoundServer server;
  QString why;
  if (!server.start(&why)) GTEST_SKIP() << "no sound server can run here: " << why.toStdString();
  ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty()) << "the server's microphone is not listed";
  std::unique_ptr<AudioRecorderService> service(makeAudioRecorderServiceForTesting());
  testing::ScratchFolder folder;
  struct Case {
    const char* name;
    QString path;
    bool completes;
  } cases[] = {
      {"a file in a folder", folder.file("heard.wav"), true},
      {"a full disk", QStringLiteral("/dev/full"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = service->create();
    testing::run(recorder->start(c.path, {}));
    testing::waitUntil([] { return false; }, std::chrono::milliseconds(1500));
    try {
      const std::optional<QString> path = testing::run(recorder->stop());
      EXPECT_TRUE(c.completes) << "a recording that was not written answered " << path.value_or("nothing").toStdString();
      EXPECT_EQ(path, c.path);
      QProcess ffprobe;
      ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                                                QStringLiteral("-of"), QStringLiteral("csv=p=0"), c.path});
      ASSERT_TRUE(ffprobe.waitForFinished(60000));
      EXPECT_EQ(ffprobe.readAllStandardOutput().trimmed(), "pcm_s16le");
      EXPECT_GE(QFileInfo(c.path).size(), 44);
    } catch (const AudioRecorderError& error) {
      EXPECT_FALSE(c.completes) << error.what();
      EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("Could not write the recording: ")) << error.what();
    }
  }
}

}  // namespace
}  // namespace kelvo
