/*
 * Checks how BurstSettings reads and writes its three values through a Preferences store on a
 * temporary file. Values set by one pair of objects are read back by a fresh pair on the same
 * path, which stands for a new start of the program. Unknown names fall back to the defaults, a
 * second load changes nothing, and a failed write leaves the value in memory.
 */
#include "services/burst_settings.h"

#include "preferences.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::run;
using testing::ScratchFolder;

class BurstSettingsTest : public ::testing::Test {
 protected:
  // Must stay above path, whose initialiser uses it.
  ScratchFolder scratch;
  QString path = scratch.file(QStringLiteral("preferences.json"));
};

TEST_F(BurstSettingsTest, AFirstStartGivesTheDefaults) {
  Preferences store(path);
  BurstSettings settings(store);
  EXPECT_FALSE(settings.loaded());
  settings.load();
  EXPECT_TRUE(settings.loaded());
  EXPECT_EQ(settings.length(), BurstLength::ten);
  EXPECT_EQ(settings.source(), BurstSource::photos);
  EXPECT_FALSE(settings.rounds());
}

TEST_F(BurstSettingsTest, StoredNamesAreReadByMemberNameWithTheDefaultOtherwise) {
  struct Case {
    const char* photos;
    const char* source;
    BurstLength length;
    BurstSource expectedSource;
  };
  // Names match by exact spelling: "Photos", "Twenty" and "VIDEO" differ in case alone and still
  // give the defaults, as does the number "5".
  const Case cases[] = {
      {"fifty", "video", BurstLength::fifty, BurstSource::video},
      {"untilStopped", "ask", BurstLength::untilStopped, BurstSource::ask},
      {"5", "Photos", BurstLength::ten, BurstSource::photos},
      {"Twenty", "VIDEO", BurstLength::ten, BurstSource::photos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photos);
    {
      // The writing store ends with this scope, so the one below has to read the file and cannot
      // share its memory.
      Preferences store(path);
      run(store.setString(QStringLiteral("camera.burst.photos"), QString::fromUtf8(c.photos)));
      run(store.setString(QStringLiteral("camera.burst.source"), QString::fromUtf8(c.source)));
      // True differs from the default, so the check below fails if the key is not read.
      run(store.setBool(QStringLiteral("camera.burst.rounds"), true));
    }
    Preferences store(path);
    BurstSettings settings(store);
    settings.load();
    EXPECT_EQ(settings.length(), c.length);
    EXPECT_EQ(settings.source(), c.expectedSource);
    EXPECT_TRUE(settings.rounds());
  }
}

TEST_F(BurstSettingsTest, LoadsOnce) {
  Preferences store(path);
  BurstSettings settings(store);
  settings.load();
  // A valid name, so it would show if the second load read the store again.
  run(store.setString(QStringLiteral("camera.burst.photos"), QStringLiteral("hundred")));
  settings.load();
  EXPECT_EQ(settings.length(), BurstLength::ten);
}

TEST_F(BurstSettingsTest, EverySettingIsKeptAcrossRuns) {
  const BurstLength lengths[] = {BurstLength::ten,   BurstLength::twenty,  BurstLength::thirty,
                                 BurstLength::fifty, BurstLength::hundred, BurstLength::untilStopped};
  const BurstSource sources[] = {BurstSource::ask, BurstSource::video, BurstSource::photos};
  for (const BurstLength length : lengths) {
    for (const BurstSource source : sources) {
      {
        Preferences store(path);
        BurstSettings settings(store);
        run(settings.setLength(length));
        run(settings.setSource(source));
        // True for one length out of six, so both values are written and read back, and a false
        // must overwrite an earlier true.
        run(settings.setRounds(length == BurstLength::thirty));
        EXPECT_EQ(settings.length(), length);  // in the object at once
      }
      Preferences store(path);
      BurstSettings reread(store);
      reread.load();
      EXPECT_EQ(reread.length(), length);
      EXPECT_EQ(reread.source(), source);
      EXPECT_EQ(reread.rounds(), length == BurstLength::thirty);
    }
  }
  Preferences store(path);
  // The file holds the last pair of the loops, which pins the stored keys and spellings that later
  // runs depend on.
  EXPECT_EQ(store.getString(QStringLiteral("camera.burst.photos")), QStringLiteral("untilStopped"));
  EXPECT_EQ(store.getString(QStringLiteral("camera.burst.source")), QStringLiteral("photos"));
}

TEST_F(BurstSettingsTest, AFailedWriteKeepsTheValueInMemory) {
  // The store's file lies in a folder that is not there.
  Preferences store(scratch.file(QStringLiteral("gone/preferences.json")));
  BurstSettings settings(store);
  // The default source is photos, so ask can come from this call alone; the failed write must
  // neither undo it nor reach the caller as an error.
  run(settings.setSource(BurstSource::ask));
  EXPECT_EQ(settings.source(), BurstSource::ask);
}

}  // namespace
}  // namespace kelvo
