// The start-up PNG reader on real files in a temporary folder: it reads a
// PNG's pixels, answers a null image for a missing, broken or foreign file,
// and leaves Qt's image-format plug-ins unloaded.
#include "png_file.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef __linux__
#  include <link.h>
#endif

#include <string>

namespace kelvo {
namespace {

#ifdef __linux__
// Whether any of Qt's image-format plug-ins is loaded in this process.
bool imageFormatPluginLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name != nullptr && std::string(info->dlpi_name).find("/imageformats/") != std::string::npos)
          *static_cast<bool*>(data) = true;
        return 0;
      },
      &found);
  return found;
}
#endif

// A 3 x 2 PNG with straight alpha, written by hand so that making the
// fixture loads no image code of Qt's.
constexpr char kPicture[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02\x08"
    "\x06\x00\x00\x00\x9d\x74\x66\x1a\x00\x00\x00\x1e\x49\x44\x41\x54\x78\x9c\x63\xe0\x3a\x21\xd7\xf0\x8b"
    "\x81\xf5\x3f\x03\x08\x30\x32\x31\xb3\xfc\x07\x82\x28\x1b\xb9\x13\x00\x65\xbf\x08\xf1\xb6\x1f\xd1\x15"
    "\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return path;
}

TEST(PngFile, ReadsThePictureWithoutLoadingImageFormatPlugins) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = writeFile(dir, QStringLiteral("icon.png"), QByteArray(kPicture, sizeof(kPicture) - 1));
  ASSERT_FALSE(path.isEmpty());

  const QImage read = readPngFile(path).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(read.size(), QSize(3, 2));
  EXPECT_EQ(read.pixel(0, 0), qRgba(10, 200, 30, 128));
  EXPECT_EQ(read.pixel(1, 0), qRgba(250, 0, 5, 255));
  EXPECT_EQ(read.pixel(2, 0), qRgba(0, 0, 0, 0));
  EXPECT_EQ(read.pixel(2, 1), qRgba(90, 60, 30, 200));
#ifdef __linux__
  EXPECT_FALSE(imageFormatPluginLoaded());
#endif
}

TEST(PngFile, AnswersNothingForAMissingOrForeignFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_TRUE(readPngFile(dir.filePath(QStringLiteral("missing.png"))).isNull());

  // The signature, then nothing a reader can use.
  const QString garbage = writeFile(dir, QStringLiteral("garbage.png"), QByteArray(kPicture, 20));
  ASSERT_FALSE(garbage.isEmpty());
  EXPECT_TRUE(readPngFile(garbage).isNull());

  // A picture of another format under a PNG name is not taken for one: a
  // 1 x 1 GIF, written by hand like the PNG (saving one through Qt would
  // load the plug-ins the other test checks stay unloaded).
  constexpr char kGif[] =
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00\x21\xf9\x04\x01\x00\x00\x00\x00"
      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";
  const QString gif = writeFile(dir, QStringLiteral("picture.png"), QByteArray(kGif, sizeof(kGif) - 1));
  ASSERT_FALSE(gif.isEmpty());
  EXPECT_TRUE(readPngFile(gif).isNull());
}

}  // namespace
}  // namespace kelvo
