// What "Done" makes, frame by frame against the preview drawn offscreen:
// trim, turn, mirror, crop, texts and song on clips with and without
// sound, wide, upright and carrying a rotation tag.
//
// A render without texts or a song cuts by stream copy, which starts on
// the keyframe at or before the trim start; the clips here carry a
// keyframe every 12 frames and such trims start on one (960 ms at 25
// frames a second). With texts the video is encoded again and the cut is
// exact at any time.
#include "edit_fixture.h"

#include "services/media_drafts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

using namespace std::chrono_literals;

struct RenderCase {
  const char* what;
  ClipRecipe clip;
  bool tagged = false;  // carries a rotation tag of 90 degrees
  Json draft;
  bool song = false;
  QSize size;  // the result's picture size
};

// The preview's picture (video and texts, without the play mark) at
// `sourceMs` of the source.
QImage previewAt(VideoEditPage& page, std::int64_t sourceMs) {
  run(page.player()->seekTo(std::chrono::milliseconds(sourceMs)));
  page.playMark()->hide();
  const QImage shot = page.previewBox()->grab().toImage();
  page.playMark()->show();
  return shot;
}

// A pixel's width over its height in `video`'s picture (1 when square or
// unknown).
double pixelAspectOf(const QString& video) {
  const QStringList ratio =
      probeEntry(video, QStringLiteral("stream=sample_aspect_ratio"), QStringLiteral("v")).trimmed().split(':');
  const double across = ratio.value(0).toDouble(), down = ratio.value(1).toDouble();
  return across > 0 && down > 0 ? across / down : 1;
}

class VideoEditRender : public EditTest, public ::testing::WithParamInterface<int> {};

const std::vector<RenderCase>& renderCases() {
  static const std::vector<RenderCase> cases{
      {"wide with sound: selfie mirror, a right turn, a crop, a text and a song",
       {.seconds = 3, .size = QStringLiteral("320x180")},
       false,
       Json{{"start", 700},
            {"end", 2300},
            {"mirror", "selfie"},
            {"turns", 1},
            {"crop", {0.1, 0.2, 0.8, 0.5}},
            {"captions", Json::array({Json{{"text", "HELLO"}, {"color", 0xFFFFEB3B}, {"boxed", true}, {"x", 0.5},
                                           {"y", 0.3}}})}},
       true,
       QSize(144, 160)},
      {"upright without sound: a vertical mirror and a half turn, trimmed by copy",
       {.seconds = 3, .size = QStringLiteral("180x320"), .sound = false},
       false,
       Json{{"start", 960}, {"end", 2400}, {"mirror", "vertical"}, {"turns", 2}},
       false,
       QSize(180, 320)},
      {"wide with a rotation tag: trimmed by copy",
       {.seconds = 3, .size = QStringLiteral("320x180")},
       true,
       Json{{"start", 960}, {"end", 2000}},
       false,
       QSize(180, 320)},
      {"wide with a rotation tag: a selfie mirror and a right turn of the upright picture",
       {.seconds = 3, .size = QStringLiteral("320x180"), .sound = false},
       true,
       Json{{"start", 0}, {"end", 3000}, {"mirror", "selfie"}, {"turns", 1}},
       false,
       QSize(320, 180)},
      {"pixels twice as wide as high: a text",
       {.seconds = 3, .size = QStringLiteral("160x180"), .output = {QStringLiteral("-vf"), QStringLiteral("setsar=2")}},
       false,
       Json{{"start", 0},
            {"end", 2000},
            {"captions", Json::array({Json{{"text", "WIDE"}, {"color", 0xFFFFEB3B}, {"boxed", true}, {"x", 0.3},
                                           {"y", 0.6}}})}},
       false,
       QSize(160, 180)},
      {"pixels of 4:3: a right turn and a crop",
       {.seconds = 3, .size = QStringLiteral("240x180"), .sound = false,
        .output = {QStringLiteral("-vf"), QStringLiteral("setsar=4/3")}},
       false,
       Json{{"start", 0}, {"end", 2000}, {"turns", 1}, {"crop", {0.1, 0.1, 0.7, 0.6}}},
       false,
       QSize(124, 144)},
  };
  return cases;
}

TEST_P(VideoEditRender, TheResultShowsWhatThePreviewShowed) {
  const RenderCase& each = renderCases()[std::size_t(GetParam())];
  SCOPED_TRACE(each.what);
  ClipRecipe recipe = each.clip;
  recipe.output << QStringLiteral("-g") << QStringLiteral("12");
  QString clip = makeClip(QStringLiteral("clip.mp4"), recipe);
  if (each.tagged) {
    const QString tagged = scratch.file(QStringLiteral("tagged.mp4"));
    ASSERT_TRUE(ffmpeg({QStringLiteral("-i"), clip, QStringLiteral("-c"), QStringLiteral("copy"),
                        QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"), tagged}));
    clip = tagged;
  }
  Json draft = each.draft;
  if (each.song) {
    const QString song = makeTone(QStringLiteral("song.m4a"), 4, 660);
    draft["song"] = song.toStdString();
    draft["songName"] = "song.m4a";
  }
  MediaDrafts::instance().save(kVideoEditDraft, clip, draft);
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  ASSERT_FALSE(page.message()) << page.message()->toStdString();
  const TrimRange trim = *page.edit().trim;
  ASSERT_EQ(trim, (TrimRange{draft["start"].get<double>(), draft["end"].get<double>()}));

  const std::vector<std::int64_t> offsets{0, 400, 800};
  std::vector<QImage> previews;
  for (const std::int64_t offset : offsets) previews.push_back(previewAt(page, std::int64_t(trim.start) + offset));
  const QImage firstShot = previews.front();

  page.doneButton()->click();
  ASSERT_TRUE(waitUntil([&] { return closed(); }, 120s)) << (page.message() ? page.message()->toStdString() : "");
  ASSERT_TRUE(answer());
  const QString result = *answer();
  EXPECT_NE(result, clip);
  EXPECT_FALSE(run(MediaDrafts::instance().load(kVideoEditDraft, clip)));
  EXPECT_NEAR(secondsOf(result), (trim.end - trim.start) / 1000.0, 0.15);
  EXPECT_EQ(hasAudio(result), each.clip.sound || each.song);

  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const QImage frame = frameAt(result, double(offsets[i]) / 1000.0 + 0.01);
    ASSERT_FALSE(frame.isNull());
    if (i == 0) {
      EXPECT_EQ(frame.size(), each.size);
      // The preview has the shape the result is shown with, its pixels'
      // shape applied.
      EXPECT_NEAR(double(previews[i].width()) / previews[i].height(),
                  frame.width() * pixelAspectOf(result) / frame.height(), 0.03);
    }
    const double same = pictureDifference(previews[i], frame);
    EXPECT_LT(same, 14) << "at " << offsets[i] << " ms";
    // The comparison tells shapes apart: the frame mirrored is far off.
    EXPECT_GT(pictureDifference(previews[i], frame.mirrored(true, false)), same + 10) << "at " << offsets[i];
  }
  EXPECT_FALSE(firstShot.isNull());
  // Nothing but the answer is left in the temporary folder.
  const QStringList left = QDir(QFileInfo(result).path()).entryList({QStringLiteral("*.mp4"), QStringLiteral("*.tga")},
                                                                     QDir::Files);
  EXPECT_EQ(left, QStringList{QFileInfo(result).fileName()});
  QFile::remove(result);
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoEditRender, ::testing::Values(0, 1, 2, 3, 4, 5));

}  // namespace
}  // namespace kelvo::testing
