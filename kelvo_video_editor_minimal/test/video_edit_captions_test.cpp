// Spoken captions with a scripted transcriber given to the hook: the tool,
// its messages and progress, the row of lines, and the words burned in at
// the source's times, seen in the right frames of the result.
#include "edit_fixture.h"

#include "ui/tool_tile.h"

#include "background.h"
#include "icon_button.h"
#include "services/media_drafts.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

using namespace std::chrono_literals;

// The test and the hook share one transcriber, so a test can change its answers between calls on
// the same open page. The fixture's destructor clears the hook.
class VideoEditCaptions : public EditTest {
 protected:
  void SetUp() override {
    transcriber = std::make_shared<ScriptedTranscriber>();
    SoundEditHooks::chunkedTranscriber = transcriber;
  }
  // The captions tool is taken by its place, last in the first row. A tool added after it would
  // make these tests look at the wrong tile.
  ToolTile* tool(VideoEditPage& page) const { return page.firstRow().back(); }
  std::shared_ptr<ScriptedTranscriber> transcriber;
};

TEST_F(VideoEditCaptions, TheToolSaysWhyItCannotRunWhatItHeardAndWhatWentWrong) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  ASSERT_EQ(page.firstRow().size(), 3u);
  EXPECT_EQ(tool(page)->text(), QStringLiteral("Add captions"));

  // The way to the settings only where the settings card can get it ready.
  transcriber->problemText = QStringLiteral("Download the base model first.");
  // run returns only once the task has ended, so the message can be read straight away.
  run(page.addCaptions());
  EXPECT_EQ(page.message(), QStringLiteral("The transcriber is not ready: Download the base model first. Set it up "
                                           "under \"Transcriber\" in the settings."));
  transcriber->problemText = QStringLiteral("The base model is not in this app. Put it at /x/ggml-base.bin.");
  run(page.addCaptions());
  EXPECT_EQ(page.message(),
            QStringLiteral("The transcriber is not ready: The base model is not in this app. Put it at /x/ggml-base.bin."));
  // A stated problem ends the attempt before transcribeTimed, which would have raised the count.
  EXPECT_EQ(transcriber->runs, 0);

  // No problem is left and words is still empty, so this run succeeds with nothing heard. The
  // edit's spoken lines stay unset, not an empty list, and the tool keeps its first label.
  transcriber->problemText.reset();
  run(page.addCaptions());
  EXPECT_EQ(page.message(), QStringLiteral("The transcriber heard no words in this video."));
  EXPECT_FALSE(page.edit().spoken);
  EXPECT_EQ(tool(page)->text(), QStringLiteral("Add captions"));
  EXPECT_TRUE(run(MediaDrafts::instance().load(kVideoEditDraft, clip)));  // kept also when it heard nothing

  // The transcriber throws this text as an exception. The page must turn it into a message and
  // also leave its captioning state, or the tool would stay blocked.
  transcriber->failure = QStringLiteral("the piece could not be read");
  run(page.addCaptions());
  EXPECT_EQ(page.message(), QStringLiteral("Could not write it down: the piece could not be read"));
  EXPECT_FALSE(page.captioning());
}

TEST_F(VideoEditCaptions, WhileWritingDownItShowsTheProgressAndThenHoldsTheLines) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  // While this flag is false the transcriber waits after its last step. With the steps ending at
  // 40, the progress holds still there for the checks below.
  transcriber->release = std::make_shared<bool>(false);
  transcriber->steps = {0, 40};
  transcriber->words = {TimedWords(0us, 500000us, "one")};
  // Started without waiting, because run would not return until the flag is set, and that happens
  // further down.
  startLogged(page.addCaptions(), "test");
  ASSERT_TRUE(waitUntil([&] { return page.progress() == 40; }));
  EXPECT_TRUE(page.captioning());
  EXPECT_EQ(page.progressLabel()->text(), QStringLiteral("Writing down what is said… 40%"));
  EXPECT_FALSE(page.doneButton()->isEnabled());
  EXPECT_FALSE(tool(page)->isEnabled());
  EXPECT_TRUE(page.secondRow()[0]->isEnabled());  // the other tools stay
  startLogged(page.addCaptions(), "test");         // a second tap does nothing
  *transcriber->release = true;
  ASSERT_TRUE(waitUntil([&] { return !page.captioning(); }));
  // One run proves that the second call, made during the first, never reached the transcriber.
  EXPECT_EQ(transcriber->runs, 1);
  ASSERT_TRUE(page.edit().spoken);
  EXPECT_EQ(page.spokenLabel()->text(), QStringLiteral("Captions go on when you tap Done (1 line)."));
  EXPECT_EQ(tool(page)->text(), QStringLiteral("Captions added"));
  EXPECT_FALSE(tool(page)->isEnabled());
  page.noCaptionsButton()->click();
  EXPECT_FALSE(page.edit().spoken);
  // The draft itself must still be there, since the result is dereferenced; only its "spoken" key
  // has gone.
  EXPECT_FALSE((*run(MediaDrafts::instance().load(kVideoEditDraft, clip))).contains("spoken"));
}

TEST_F(VideoEditCaptions, LeavingDuringATranscriptionLetsItEndWithoutTouchingTheDraft) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  transcriber->release = std::make_shared<bool>(false);
  transcriber->words = {TimedWords(0us, 500000us, "late")};
  // The task is kept so that the test can wait for its end after the page has closed. From the pop
  // on, page is not touched again, as it may be deleted.
  QCoro::Task<void> adding = page.addCaptions();
  ASSERT_TRUE(waitUntil([&] { return page.captioning(); }));
  window->navigator->pop();
  ASSERT_TRUE(waitUntil([&] { return closed(); }));
  *transcriber->release = true;
  // Waiting here matters: checked any earlier, the draft could be missing only because the late
  // words had not yet come.
  run(std::move(adding));  // the words have come and been turned away
  EXPECT_FALSE(run(MediaDrafts::instance().load(kVideoEditDraft, clip)));
}

TEST_F(VideoEditCaptions, AnEmptyListFromTheDraftCountsAsCaptionsAdded) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  // Saved before the editor opens, since the page takes up the draft while opening.
  MediaDrafts::instance().save(kVideoEditDraft, clip, Json{{"spoken", Json::array()}});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  // An empty list differs from no list: the optional holds a value with zero lines. A
  // transcription that hears nothing leaves it unset instead, and the tool then stays free for
  // another try.
  ASSERT_TRUE(page.edit().spoken);
  EXPECT_EQ(tool(page)->text(), QStringLiteral("Captions added"));
  EXPECT_FALSE(tool(page)->isEnabled());
  EXPECT_EQ(page.spokenLabel()->text(), QStringLiteral("Captions go on when you tap Done (0 lines)."));
  // Even with zero lines the edit counts as changed.
  EXPECT_TRUE(editChanged(page.edit(), page.videoLength()));
}

TEST_F(VideoEditCaptions, BurnedWordsShowInTheFramesOfTheirTimeShiftedByTheTrim) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 3, .size = QStringLiteral("320x180")});
  // The lines are given out of time order, and the second ends at 0.4 s, before the trim starts at
  // 1 s. It must not appear in the result.
  transcriber->words = {TimedWords(1500000us, 2300000us, "WORDS HERE"), TimedWords(100000us, 400000us, "before")};
  // The trim keeps 1.0 s to 2.8 s, which is 1.8 s of video. A source time loses 1.0 s in the
  // result, so the caption's 1.5 s to 2.3 s becomes 0.5 s to 1.3 s.
  MediaDrafts::instance().save(kVideoEditDraft, clip, Json{{"start", 1000}, {"end", 2800}});
  VideoEditPage& page = openEditor(clip);
  ASSERT_TRUE(waitOpen(page));
  run(page.addCaptions());
  ASSERT_TRUE(page.edit().spoken);
  // Both lines are counted, including the one outside the trim.
  EXPECT_EQ(page.spokenLabel()->text(), QStringLiteral("Captions go on when you tap Done (2 lines)."));
  page.doneButton()->click();
  ASSERT_TRUE(waitUntil([&] { return closed(); }, 120s)) << (page.message() ? page.message()->toStdString() : "");
  const QString result = *answer();
  EXPECT_NEAR(secondsOf(result), 1.8, 0.15);
  // The bottom band of the result against the source at the same moment:
  // the caption shows from 0.5 s (1.5 s of the source) to 1.3 s only.
  const auto band = [](const QImage& frame) { return frame.copy(0, frame.height() * 2 / 3, frame.width(), frame.height() / 3); };
  // The source frame is taken 1.0 s later to undo the trim, so the two bands differ only by the
  // caption and the loss from encoding.
  const auto offBy = [&](double at) {
    return pictureDifference(band(frameAt(result, at)), band(frameAt(clip, at + 1.0)));
  };
  // Each sample keeps at least 0.3 s from the caption's edges at 0.5 s and 1.3 s, so a frame's
  // rounding can't change which side it falls on.
  const double before = offBy(0.2), during = offBy(0.9), after = offBy(1.6);
  // No caption yet ("before" lies outside the trim), the caption, none again.
  EXPECT_LT(before, 3) << during;
  // The bar rises with the encoding loss seen in the frames without a caption: if the larger of
  // those differences is 1, the captioned frame must differ by more than 6.
  EXPECT_GT(during, 3 * std::max(before, after) + 3) << before << " " << after;
  EXPECT_LT(after, 3) << during;
}

}  // namespace
}  // namespace kelvo::testing
