/*
 * Checks three helpers for media file names: one cleans an incoming name for its kind, one writes
 * a time as digits, and one looks for a name that is not taken. Cleaning falls back on a stamped
 * name when nothing usable remains, so those cases depend on the fixed time kAt.
 */
#include "services/media_names.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace kelvo {
namespace {

// The 999 milliseconds must be cut, not rounded: the stamped names below end in 142305.
const QDateTime kAt(QDate(2024, 1, 31), QTime(14, 23, 5, 999));

TEST(MediaNames, CleansIncomingNamesForTheirKind) {
  struct Case {
    const char* name;
    const char* kind;
    const char* clean;
  };
  // For 1706711234567890_.m4a the digits and underscore go, and the remaining .m4a counts as a
  // bare name, since a leading dot starts no extension; the audio ending is then added, giving
  // .m4a.m4a.
  const Case cases[] = {
      {"C:\\Users\\me\\Desktop\\1706711234567890_holiday.JPG", "photo", "holiday.JPG"},
      {"/home/me/1234567890_2345678901_a.png", "photo", "a.png"},
      {"123456789_a.png", "photo", "123456789_a.png"},  // fewer than ten digits stay
      {"12345.jpg", "photo", "IMG_20240131_142305.jpg"},
      {"clip", "video", "clip.mp4"},
      {"memo", "audio", "memo.m4a"},
      {"scan", "document", "scan.jpg"},
      {"folder/", "video", "VID_20240131_142305.mp4"},
      {"1706711234567890_", "audio", "REC_20240131_142305.m4a"},
      {"1706711234567890_.m4a", "audio", ".m4a.m4a"},
      {".jpg", "photo", ".jpg.jpg"},
      {"mixed/sep\\name.WaV", "audio", "name.WaV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaNames::clean(QString::fromUtf8(c.name), QString::fromUtf8(c.kind), kAt),
              QString::fromUtf8(c.clean));
  }
}

TEST(MediaNames, StampIsTheTimeInItsOwnZoneWithoutFractions) {
  EXPECT_EQ(MediaNames::stamp(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3, 500))), QStringLiteral("20240305_090703"));
  EXPECT_EQ(MediaNames::stamp(QDateTime(QDate(2024, 3, 5), QTime(23, 0, 0), Qt::UTC)), QStringLiteral("20240305_230000"));
  // The year is not padded to four digits, so 812 gives a stamp one character shorter.
  EXPECT_EQ(MediaNames::stamp(QDateTime(QDate(812, 1, 2), QTime(0, 0, 0))), QStringLiteral("8120102_000000"));
}

TEST(MediaNames, FreeAsksOncePerCandidateInOrder) {
  struct Case {
    const char* name;
    QStringList taken;
    const char* free;
    // Counts the free answer too: two taken names mean three questions.
    int asked;
  };
  const Case cases[] = {
      {"a.jpg", {}, "a.jpg", 1},
      {"a.jpg", {"a.jpg", "a (2).jpg"}, "a (3).jpg", 3},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (2).gz", 2},
      {".profile", {".profile"}, ".profile (2)", 2},
      {"noext", {"noext"}, "noext (2)", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList asked;
    const QString answer = MediaNames::free(QString::fromUtf8(c.name), [&](const QString& candidate) {
      asked << candidate;
      return c.taken.contains(candidate);
    });
    EXPECT_EQ(answer, QString::fromUtf8(c.free));
    EXPECT_EQ(asked.size(), c.asked);
    EXPECT_EQ(asked.back(), answer);
  }
}

}  // namespace
}  // namespace kelvo
