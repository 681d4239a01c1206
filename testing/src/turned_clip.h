// A clip tagged as turned a quarter (made with real FFmpeg): 320 x 180 as
// stored, blue with a red band along its top; upright, as FFmpeg shows it,
// 180 x 320 with the red along one side. Tells which side, so a picture of
// it can be checked against FFmpeg's own.
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo::testing {

inline bool isRed(QRgb p) { return qRed(p) > 180 && qBlue(p) < 90; }
inline bool isBlue(QRgb p) { return qBlue(p) > 180 && qRed(p) < 90; }

struct TurnedClip {
  QString path;
  bool redOnLeft = false;  // upright, the red band is on the left (else the right)

  // Whether `image` (any size) shows the clip upright: the red band on the
  // same side as FFmpeg's picture, blue on the other side and at the top.
  bool looksUpright(const QImage& picture) const {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int y = image.height() / 2;
    const QRgb left = image.pixel(8, y);
    const QRgb right = image.pixel(image.width() - 8, y);
    return (redOnLeft ? isRed(left) && isBlue(right) : isBlue(left) && isRed(right)) &&
           isBlue(image.pixel(image.width() / 2, 8));
  }
};

// Makes the clip in `folder` (`seconds` long); nothing when FFmpeg fails.
inline std::optional<TurnedClip> makeTurnedClip(const QString& folder, int seconds = 1) {
  const auto ffmpeg = [](const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  };
  const QString stored = folder + QStringLiteral("/stored.mp4");
  const QString turned = folder + QStringLiteral("/turned.mp4");
  const QString upright = folder + QStringLiteral("/upright.png");
  const QString source =
      QStringLiteral("color=c=blue:s=320x180:r=25:d=%1,drawbox=x=0:y=0:w=320:h=40:color=red:t=fill").arg(seconds);
  // The tag is put on by a copy: FFmpeg's encoder run drops it.
  if (!ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source, QStringLiteral("-c:v"),
               QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("3"), stored}) ||
      !ffmpeg({QStringLiteral("-i"), stored, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
               QStringLiteral("rotate=90"), turned}) ||
      !ffmpeg({QStringLiteral("-i"), turned, QStringLiteral("-frames:v"), QStringLiteral("1"), upright}))
    return std::nullopt;
  const QImage expected(upright);
  if (expected.size() != QSize(180, 320)) return std::nullopt;
  const bool left = isRed(expected.pixel(5, 160));
  if (left == isRed(expected.pixel(175, 160))) return std::nullopt;
  return TurnedClip{turned, left};
}

}  // namespace kelvo::testing
