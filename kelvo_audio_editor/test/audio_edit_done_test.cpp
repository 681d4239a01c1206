// Done pressed while the user's step or the save is still under way: it
// waits for the whole step and saves once.
#include "audio_edit_fixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Cut is two jobs (the clip, then the cut): Done pressed while the first
// runs waits for both, and the sound it answers holds the cut, with or
// without another change made before.
TEST_F(AudioEditPageTest, DoneDuringACutAnswersTheSoundWithTheCut) {
  for (const bool louderFirst : {false, true}) {
    SCOPED_TRACE(louderFirst ? "volume changed first" : "nothing else changed");
    AudioEditPage* page = open(sound);
    ASSERT_TRUE(page->sound());
    if (louderFirst) page->setVolume(1.5, true);
    page->setSelection(MsRange{1000, 2000});
    testing::CountingRunner runner;
    runner.hold();
    page->copySelection(true);
    ASSERT_TRUE(waitUntil([&] { return runner.held() == 1; })) << "the clip's FFmpeg job did not end";
    page->done();
    EXPECT_TRUE(page->doneWaiting());
    runner.release();
    ASSERT_TRUE(waitUntil([&] { return navigator->current()->content() != page; })) << "Done did not finish";
    const std::optional<QString> result = closedWith();
    ASSERT_TRUE(result);
    ASSERT_NE(*result, sound) << "the cut was lost";
    EXPECT_NEAR(testing::secondsOf(*result), 2.0, 0.1) << "the cut is not in the sound";
    EXPECT_FALSE(hasDraft());
    QFile::remove(*result);
  }
}

// A second Done while the first one saves starts no second save.
TEST_F(AudioEditPageTest, DoneWhileSavingSavesOnce) {
  const auto jobsOfDone = [&](int presses) {
    AudioEditPage* page = open(sound);
    EXPECT_TRUE(page->sound());
    page->setVolume(2, true);
    testing::CountingRunner runner;
    page->done();
    EXPECT_TRUE(page->saving());
    for (int press = 1; press < presses; ++press) page->done();
    const std::optional<QString> result = closedWith();
    EXPECT_TRUE(result && QFileInfo::exists(*result));
    // A save started after the first would be running by now.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    if (result) QFile::remove(*result);
    return runner.jobs;
  };
  const int once = jobsOfDone(1);
  EXPECT_GT(once, 0);
  EXPECT_EQ(jobsOfDone(2), once);
}

}  // namespace
}  // namespace kelvo
