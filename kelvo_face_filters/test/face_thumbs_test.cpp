// Every filter on the tray's cartoon face, kept as small stored pictures so
// that a change to any painter shows. KELVO_UPDATE_GOLDEN=1 writes them anew.
#include "ui/face_filter_thumb.h"

#include "face_painter.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvo {
namespace {

QImage thumbOf(FaceFilter filter) {
  QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  paintFilterThumb(painter, QRectF(0, 0, 96, 96), filter);
  painter.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The cartoon face of the thumbnail alone.
QImage bareFaceFor(FaceFilter filter) {
  QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const QRectF area(0, 0, 96, 96);
  paintSampleFace(painter, faceFilters::slot(filter) == FaceSlot::head ? FaceShape::sample(area)
                                                                        : FaceShape::sample(area, 0.41, 0.29));
  painter.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The share of pixels whose channels differ by more than 24.
double differing(const QImage& a, const QImage& b) {
  int off = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
          std::abs(qBlue(p) - qBlue(q)) > 24 || std::abs(qAlpha(p) - qAlpha(q)) > 24)
        ++off;
    }
  }
  return double(off) / (a.width() * a.height());
}

TEST(FaceThumbs, EveryFilterLooksAsStored) {
  const QDir golden(QStringLiteral(KELVO_FACE_GOLDEN_DIR));
  const bool update = std::getenv("KELVO_UPDATE_GOLDEN") != nullptr;
  for (FaceFilter filter : faceFilters::all()) {
    const QString file = golden.filePath(QString::fromUtf8(faceFilters::name(filter)) + QStringLiteral(".png"));
    const QImage drawn = thumbOf(filter);
    if (update) {
      ASSERT_TRUE(drawn.save(file));
      continue;
    }
    const QImage stored = QImage(file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(stored.size(), drawn.size()) << file.toStdString();
    EXPECT_LT(differing(drawn, stored), 0.01) << faceFilters::name(filter);
    // The filter shows on the face.
    EXPECT_GT(differing(drawn, bareFaceFor(filter)), 0.0005) << faceFilters::name(filter);
  }
}

}  // namespace
}  // namespace kelvo
