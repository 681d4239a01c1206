/*
 * Checks how a photo's place is taken from the GPS tags of a JPEG, first straight from bytes and
 * files, then through a MediaPlaces that answers by photo key. There, locate() looks up the keys
 * it is given and the answers go to a JSON file, which a later MediaPlaces uses instead of the
 * photos. A key not looked at yet has no value, while an empty string means it was looked at and
 * has no place. The JPEGs are made on the spot, and those with a position need exiftool to be
 * installed.
 */
#include "services/places/city_index.h"
#include "services/places/media_places.h"
#include "services/places/places.h"

#include "json_files.h"
#include "pool_latch.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::run;
using testing::ScratchFolder;
using testing::waitUntil;

// A small JPEG, with a GPS position written by exiftool when one is given.
QString jpeg(const ScratchFolder& folder, const QString& name, const QStringList& gps = {}) {
  const QString path = folder.file(name);
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  // These are EXPECTs because ASSERT works only in a function returning void; after a failure the
  // path is still returned.
  EXPECT_TRUE(image.save(path, "JPG"));
  if (!gps.isEmpty()) {
    QProcess exiftool;
    // -overwrite_original keeps exiftool from leaving a backup copy beside the photo.
    exiftool.start(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")}
                                                   << gps << path);
    EXPECT_TRUE(exiftool.waitForFinished(30000));
    EXPECT_EQ(exiftool.exitCode(), 0) << exiftool.readAllStandardError().toStdString();
  }
  return path;
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

class MediaPlacesTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  void SetUp() override {
    // No city list: places resolve to squares.
    CityIndex::replaceInstanceForTesting(
        std::make_unique<CityIndex>(CitySources{scratch.file(QStringLiteral("none")), scratch.file(QStringLiteral("places"))}));
    Places::forgetForTesting();
  }
  // Runs before `scratch` is destroyed, so the city index whose sources lie in that folder is
  // replaced first.
  void TearDown() override { CityIndex::replaceInstanceForTesting(nullptr); }
};

TEST_F(MediaPlacesTest, ReadsTheGpsPositionOfAJpeg) {
  const QString pittsburgh =
      jpeg(scratch, QStringLiteral("p.jpg"),
           {QStringLiteral("-GPSLatitude=40 26 46"), QStringLiteral("-GPSLatitudeRef=N"),
            QStringLiteral("-GPSLongitude=79 58 56"), QStringLiteral("-GPSLongitudeRef=W")});
  const QString origin = jpeg(scratch, QStringLiteral("o.jpg"),
                              {QStringLiteral("-GPSLatitude=0"), QStringLiteral("-GPSLatitudeRef=N"),
                               QStringLiteral("-GPSLongitude=0"), QStringLiteral("-GPSLongitudeRef=E")});
  const QString plain = jpeg(scratch, QStringLiteral("plain.jpg"));
  // 40 26 46 is 40 + 26/60 + 46/3600 = 40.4461 degrees, and west makes 79 58 56 negative:
  // -79.9822.
  EXPECT_EQ(MediaPlaces::placeInJpeg(bytesOf(pittsburgh)), QStringLiteral("40.4461,-79.9822"));
  // Zero on both axes counts as no position.
  EXPECT_EQ(MediaPlaces::placeInJpeg(bytesOf(origin)), QString());
  EXPECT_EQ(MediaPlaces::placeInJpeg(bytesOf(plain)), QString());
  // The length 12 takes in the literal's closing NUL after 4 marker bytes and 7 letters. Broken
  // data, like the cut-off file below, gives an empty place.
  EXPECT_EQ(MediaPlaces::placeInJpeg(QByteArray("\xff\xd8\xff\xe1garbage", 12)), QString());
  EXPECT_EQ(MediaPlaces::placeInJpeg(bytesOf(pittsburgh).left(20)), QString());

  // A file without a position or one that does not exist is left out of the map, not listed with
  // an empty place.
  const auto found = MediaPlaces::placesInFiles({pittsburgh, plain, scratch.file(QStringLiteral("missing.jpg"))});
  EXPECT_EQ(found, (std::map<QString, QString>{{pittsburgh, QStringLiteral("40.4461,-79.9822")}}));
}

TEST_F(MediaPlacesTest, LocateReadsUnknownEntriesOnceAndKeepsThemBetweenRuns) {
  const QString cache = scratch.file(QStringLiteral("camera_places_v2.json"));
  const QString sydney = jpeg(scratch, QStringLiteral("s.JPEG"),
                              {QStringLiteral("-GPSLatitude=33.8688"), QStringLiteral("-GPSLatitudeRef=S"),
                               QStringLiteral("-GPSLongitude=151.2093"), QStringLiteral("-GPSLongitudeRef=E")});
  const QString plain = jpeg(scratch, QStringLiteral("plain.jpg"));
  {
    MediaPlaces places(cache);
    EXPECT_FALSE(places.placeOf(QStringLiteral("roll:1")).has_value());
    run(places.locate({{QStringLiteral("roll:1"), sydney},
                       {QStringLiteral("roll:2"), plain},
                       {QStringLiteral("roll:3"), scratch.file(QStringLiteral("clip.mp4"))}}));
    EXPECT_FALSE(places.progress().has_value());
    // placeOf() answers to a tenth of a degree, though the JSON file checked below keeps four
    // decimals.
    EXPECT_EQ(places.placeOf(QStringLiteral("roll:1")), QStringLiteral("-33.9,151.2"));
    EXPECT_EQ(places.placeOf(QStringLiteral("roll:2")), QString());
    EXPECT_EQ(places.placeOf(QStringLiteral("roll:3")), QString());
    // The index's places come first.
    places.takeIndexed({{QStringLiteral("roll:2"), QStringLiteral("c:1.0000,2.0000")}});
    EXPECT_EQ(places.placeOf(QStringLiteral("roll:2")), QStringLiteral("c:1.0000,2.0000"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(cache); }));
  }
  const JsonRead stored = readJsonFile(cache);
  ASSERT_EQ(stored.status, JsonReadStatus::ok);
  // "roll:2" is still empty here: the place handed over by takeIndexed() is not in this file.
  // Photos without a place are stored too, which marks them as looked at.
  EXPECT_EQ(stored.value.dump(), R"({"roll:1":"-33.8688,151.2093","roll:2":"","roll:3":""})");

  // A later run takes them from the file and reads nothing again.
  QFile::remove(sydney);
  MediaPlaces later(cache);
  run(later.locate({{QStringLiteral("roll:1"), sydney}}));
  EXPECT_EQ(later.placeOf(QStringLiteral("roll:1")), QStringLiteral("-33.9,151.2"));
}

TEST_F(MediaPlacesTest, ALocateOvertakenByANewerOneWritesNothing) {
  const QString cache = scratch.file(QStringLiteral("camera_places_v2.json"));
  const QString plain = jpeg(scratch, QStringLiteral("plain.jpg"));
  MediaPlaces places(cache);
  // Every worker is held, so the older locate waits for its reading while
  // the newer one, which reads no file, runs to its end.
  testing::PoolLatch held;
  auto older = places.locate({{QStringLiteral("old"), plain}});
  auto newer = places.locate({{QStringLiteral("new"), scratch.file(QStringLiteral("a.png"))}});
  run(std::move(newer));
  // The latch has to open before `older` is run, or the run would wait for workers that are still
  // held.
  held.release();
  run(std::move(older));
  // `plain` has no position, so a result written by the older call would show as an empty string,
  // not as a missing value.
  EXPECT_FALSE(places.placeOf(QStringLiteral("old")).has_value());
  EXPECT_EQ(places.placeOf(QStringLiteral("new")), QString());
  EXPECT_FALSE(places.progress().has_value());
}

}  // namespace
}  // namespace kelvo
