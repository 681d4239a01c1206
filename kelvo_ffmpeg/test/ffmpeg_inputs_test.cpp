// Input names reach FFmpeg and FFprobe as files, whatever they hold.
#include "media_fixture.h"
#include "services/ffmpeg_inputs.h"
#include "services/ffmpeg_media_io.h"

#include <QDir>
#include <QFile>

namespace kelvo {
namespace {

using testing::run;

TEST(FfmpegInputs, EveryFileInputTakesTheFileFormAndFilterSourcesStay) {
  struct Case {
    QStringList given;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {{"-y", "-i", "/a.mp4", "/out.mp4"}, {"-y", "-i", "file:/a.mp4", "/out.mp4"}},
      {{"-i", "-x.mp4", "-i", "concat:a|b", "o"}, {"-i", "file:-x.mp4", "-i", "file:concat:a|b", "o"}},
      {{"-f", "lavfi", "-i", "testsrc2", "-i", "/b.wav", "o"}, {"-f", "lavfi", "-i", "testsrc2", "-i", "file:/b.wav", "o"}},
      {{"-f", "concat", "-safe", "0", "-i", "/l.txt", "o"}, {"-f", "concat", "-safe", "0", "-i", "file:/l.txt", "o"}},
      {{"-i", "file:/c.mp4", "-vf", "scale=2:2", "o"}, {"-i", "file:/c.mp4", "-vf", "scale=2:2", "o"}},
      {{"-y", "-i"}, {"-y", "-i"}},
  };
  for (const Case& c : cases) EXPECT_EQ(withFileInputs(c.given), c.expected) << c.given.join(' ').toStdString();
}

class FfmpegInputNames : public testing::MediaTest {
 protected:
  void TearDown() override { QDir::setCurrent(previous_); }
  QString previous_ = QDir::currentPath();
};

TEST_F(FfmpegInputNames, NamesThatLookLikeOptionsOrProtocolsAreProbedAndRead) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1, .sound = false});
  ASSERT_TRUE(QDir::setCurrent(scratch.path()));
  for (const QString& name : {QStringLiteral("-clip.mp4"), QStringLiteral("concat:nothing.mp4"),
                             QStringLiteral("http:clip.mp4")}) {
    ASSERT_TRUE(QFile::copy(clip, name)) << name.toStdString();
    EXPECT_TRUE(run(videoLength(name)).has_value()) << name.toStdString();
    const QString sample = run(filterSample(name, true));
    EXPECT_GT(QFileInfo(sample).size(), 0) << name.toStdString();
  }
}

}  // namespace
}  // namespace kelvo
