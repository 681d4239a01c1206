// The media editor's questions on a real window: their answers and texts.
#include "ui/media_edit_questions.h"

#include "edit_tracks.h"
#include "kit_window.h"
#include "qt_printers.h"
#include "test_support.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "dialogs/menu_sheet.h"
#include "dialogs/sheets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using kelvo::testing::KitWindow;
using kelvo::testing::run;
using kelvo::testing::shownButton;
using kelvo::testing::track;

// Each question is a coroutine that puts its dialog or sheet on the window at the call, so the
// tests click a button first and only then let `run()` finish the task and hand over the answer. A
// choice comes back as an enum value, a layer number or a text. Backing out of the length or
// leaving question gives `std::nullopt`, which callers must keep apart from a real choice.
TEST(MediaEditQuestions, TheLengthQuestionAnswersAFixOrNothing) {
  KitWindow w;
  EditProject project;
  project.video = track(TrackKind::video, 0, 20);
  TrackRef song = track(TrackKind::audio, 0, 30, QStringLiteral("Song"));
  project.audio.push_back(song);
  // 20 s of video against 30 s of sound gives a mismatch, so the optional holds a value when it is
  // dereferenced.
  const LengthMismatch mismatch = *project.lengthMismatch(song);

  auto trimming = askLengthFix(w.page(), project, mismatch);
  ASSERT_NE(shownButton(QStringLiteral("Extend the video (hold the last frame)")), nullptr);
  // The song is the longer one (30 s against 20 s), so trimming it answers `trimLonger`. The
  // button writes the name "Song" in lower case.
  QTest::mouseClick(shownButton(QStringLiteral("Trim \"song\"")), Qt::LeftButton);
  EXPECT_EQ(run(std::move(trimming)), LengthFix::trimLonger);

  auto extending = askLengthFix(w.page(), project, mismatch);
  QTest::mouseClick(shownButton(QStringLiteral("Extend the video (hold the last frame)")), Qt::LeftButton);
  EXPECT_EQ(run(std::move(extending)), LengthFix::extendShorter);

  auto leaving = askLengthFix(w.page(), project, mismatch);
  QTest::mouseClick(shownButton(QStringLiteral("Leave them")), Qt::LeftButton);
  EXPECT_EQ(run(std::move(leaving)), std::nullopt);
}

TEST(MediaEditQuestions, PhotoLayersAreOfferedFromTheHighestDown) {
  KitWindow w;
  EditProject project;
  project.video = track(TrackKind::video, 0, 20);
  // 0 is the answer for a new layer, the same value the last menu entry stands for. Existing
  // layers answer with their own number.
  EXPECT_EQ(run(askPhotoLayer(w.page(), project)), 0) << "no layers: a new one, without asking";
  EXPECT_EQ(w.depth(), 1u);

  // Layers 1 and 3 leave a gap, so the tiles read 3, 1 and then the new layer: three tiles, with
  // layer 1 in the middle.
  for (int layer : {1, 3}) {
    TrackRef photo = track(TrackKind::video, 2, 2);
    photo->isStill = true;
    photo->layer = layer;
    project.overlays.push_back(photo);
  }
  auto picking = askPhotoLayer(w.page(), project);
  auto* surface = qobject_cast<KelvoSheetSurface*>(w.top());
  ASSERT_NE(surface, nullptr);
  auto* menu = qobject_cast<KelvoMenuSheet*>(surface->content());
  ASSERT_EQ(menu->tiles().size(), 3u);
  EXPECT_EQ(menu->tiles()[0]->text(), QStringLiteral("After the photos on layer #3"));
  EXPECT_EQ(menu->tiles()[2]->text(), QStringLiteral("A new photo layer"));
  QTest::mouseClick(menu->tiles()[1], Qt::LeftButton);
  EXPECT_EQ(run(std::move(picking)), 1);
}

TEST(MediaEditQuestions, TheLinkIsTrimmedAndLeavingAsks) {
  KitWindow w;
  auto asking = askLink(w.page());
  auto* dialog = qobject_cast<KelvoTextDialog*>(w.top());
  ASSERT_NE(dialog, nullptr);
  // The blanks on both sides must be gone from the answer.
  dialog->lineField()->setText(QStringLiteral("  https://example.org/clip.mp4 "));
  QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
  EXPECT_EQ(run(std::move(asking)), QStringLiteral("https://example.org/clip.mp4"));

  auto leaving = askLeave(w.page());
  ASSERT_NE(qobject_cast<KelvoDialogFrame*>(w.top()), nullptr);
  QTest::mouseClick(shownButton(QStringLiteral("Discard")), Qt::LeftButton);
  EXPECT_EQ(run(std::move(leaving)), LeaveChoice::discard);
  auto saving = askLeave(w.page());
  QTest::mouseClick(shownButton(QStringLiteral("Save")), Qt::LeftButton);
  EXPECT_EQ(run(std::move(saving)), LeaveChoice::save);
  // Cancel is neither save nor discard: the empty answer means staying on the page.
  auto staying = askLeave(w.page());
  QTest::mouseClick(shownButton(QStringLiteral("Cancel")), Qt::LeftButton);
  EXPECT_EQ(run(std::move(staying)), std::nullopt);
}

}  // namespace
}  // namespace kelvo
