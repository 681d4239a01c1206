// A photo over a 16:9 video sits where the preview shows it: the export
// (real FFmpeg) and the preview (offscreen, on the real video player) both
// fit it inside the frame with its proportions, centred, whatever its shape
// and size and whatever the shape of the video's pixels.
#include "services/media_edit_io.h"
#include "ui/media_edit_playback_driver.h"
#include "ui/media_edit_preview.h"

#include "edit_tracks.h"
#include "engine_binding.h"
#include "media_fixture.h"

#include "kelvo/video_player/video_player_service.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace kelvo {
VideoPlaybackService* makeVideoPlaybackServiceForTesting();

namespace {

using namespace kelvo::testing;

bool isRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }

// The red part of `image` inside `area`, as fractions of the area.
QRectF redPart(const QImage& image, const QRect& area) {
  int left = area.right() + 1, top = area.bottom() + 1, right = area.left() - 1, bottom = area.top() - 1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (isRed(image.pixel(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < left) return {};
  return QRectF(double(left - area.left()) / area.width(), double(top - area.top()) / area.height(),
                double(right - left + 1) / area.width(), double(bottom - top + 1) / area.height());
}

class OverlayFitTest : public MediaTest {
 protected:
  QString makePicture(const QString& size) {
    const QString out = scratch.file(QStringLiteral("red-%1.png").arg(size));
    EXPECT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=red:s=%1").arg(size), QStringLiteral("-frames:v"), QStringLiteral("1"),
                        out}));
    return out;
  }
  static TrackRef trackOf(const QString& path, bool still) {
    TrackRef made = track(TrackKind::video, 0, 1, QFileInfo(path).fileName());
    made->path = path;
    made->isStill = still;
    return made;
  }
  // The red part of the exported frame at 0.5 s, as fractions of the frame.
  QRectF exported(const EditProject& project) {
    auto exporting = exportProject(project, std::make_shared<MediaExport>(), false, QStringLiteral("fit"));
    const QString out = run(std::move(exporting));
    const QString frame = scratch.file(QStringLiteral("frame-%1.png").arg(++frames_));
    EXPECT_TRUE(ffmpeg({QStringLiteral("-ss"), QStringLiteral("0.5"), QStringLiteral("-i"), out,
                        QStringLiteral("-frames:v"), QStringLiteral("1"), frame}));
    const QImage image(frame);
    EXPECT_EQ(image.size(), QSize(1280, 720));
    return redPart(image, image.rect());
  }
  int frames_ = 0;
};

TEST_F(OverlayFitTest, TheExportPlacesAPhotoWhereThePreviewShowsIt) {
  std::unique_ptr<VideoPlaybackService> videos(makeVideoPlaybackServiceForTesting());
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, videos.get());
  // Three 16:9 videos: square pixels, pixels twice as wide as high, and
  // pixels of 4:3 (as 1440 x 1080 HD video has).
  struct Clip {
    QString size;
    QString pixels;
  };
  std::vector<QString> clips;
  for (const Clip& each : {Clip{QStringLiteral("1280x720"), QStringLiteral("1")},
                           Clip{QStringLiteral("640x720"), QStringLiteral("2")},
                           Clip{QStringLiteral("960x720"), QStringLiteral("4/3")}}) {
    clips.push_back(scratch.file(QStringLiteral("black-%1.mp4").arg(each.size)));
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=black:s=%1:r=25:d=1").arg(each.size), QStringLiteral("-vf"),
                        QStringLiteral("setsar=%1").arg(each.pixels), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                        clips.back()}));
  }

  struct Case {
    QString photo;
    QRectF fitted;  // on the 1280 x 720 frame, in pixels
  };
  const std::vector<Case> cases = {
      {QStringLiteral("1600x1200"), QRectF(160, 0, 960, 720)},  // larger, 4:3: fits the height
      {QStringLiteral("400x300"), QRectF(160, 0, 960, 720)},    // smaller: grows to fit
      {QStringLiteral("2000x500"), QRectF(0, 200, 1280, 320)},  // wide: fits the width
  };
  for (const QString& clip : clips) {
    for (const Case& each : cases) {
      SCOPED_TRACE((QFileInfo(clip).fileName() + QStringLiteral(" under ") + each.photo).toStdString());
      const QRectF expected(each.fitted.x() / 1280, each.fitted.y() / 720, each.fitted.width() / 1280,
                            each.fitted.height() / 720);
      EditProject project;
      project.video = trackOf(clip, false);
      project.overlays.push_back(trackOf(makePicture(each.photo), true));
      project.overlays.back()->layer = 1;

      const QRectF out = exported(project);
      EXPECT_NEAR(out.x(), expected.x(), 0.01);
      EXPECT_NEAR(out.y(), expected.y(), 0.01);
      EXPECT_NEAR(out.width(), expected.width(), 0.01);
      EXPECT_NEAR(out.height(), expected.height(), 0.01);

      TimelineView view;
      view.playhead = 0.5;
      MediaEditPlayback playback(&project, &view, [] {});
      run(playback.loadVideo(project.video));
      ASSERT_NE(playback.videoPlayer(), nullptr);
      EXPECT_NEAR(playback.videoPlayer()->value().aspectRatio, 16.0 / 9, 0.01);
      MediaEditPreview preview(&project, &view, &playback, {});
      preview.resize(480, preview.height());
      preview.refresh(false, {});
      preview.show();
      // The picture area: the 16:9 box centred in the preview.
      const double high = preview.height(), wide = high * 16 / 9;
      const QRect area(int(std::lround((preview.width() - wide) / 2)), 0, int(std::lround(wide)), int(high));
      QRectF shown;
      EXPECT_TRUE(waitUntil([&] { return !(shown = redPart(preview.grab().toImage(), area)).isEmpty(); }))
          << "the photo never showed in the preview";
      EXPECT_NEAR(shown.x(), expected.x(), 0.02);
      EXPECT_NEAR(shown.y(), expected.y(), 0.02);
      EXPECT_NEAR(shown.width(), expected.width(), 0.02);
      EXPECT_NEAR(shown.height(), expected.height(), 0.02);
    }
  }
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, nullptr);
}

}  // namespace
}  // namespace kelvo
