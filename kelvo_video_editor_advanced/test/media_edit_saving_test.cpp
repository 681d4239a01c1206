// The saving questions and the delivery of an export, on a real window
// with stand-ins for the system's save dialog and share sheet.
#include "ui/media_edit_saving.h"

#include "edit_host.h"
#include "edit_tracks.h"
#include "kit_window.h"
#include "media_fixture.h"
#include "qt_printers.h"
#include "test_support.h"

#include "kelvo/file_dialogs/file_dialogs_service.h"
#include "kelvo/share/share_service.h"

#include "app_folders.h"
#include "disk_conditions.h"
#include "services/camera_media.h"
#include "services/media_edit_io.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "dialogs/menu_sheet.h"
#include "dialogs/sheets.h"
#include "engine_binding.h"
#include "paint/neon_icon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace kelvo {
namespace {

using kelvo::testing::KitWindow;
using kelvo::testing::run;
using kelvo::testing::track;
using kelvo::testing::waitUntil;

template <class Interface>
struct Served : Interface {
  Served() { EngineBinding::setServiceForTesting(Interface::kRegistrarName, static_cast<Interface*>(this)); }
  ~Served() override { EngineBinding::setServiceForTesting(Interface::kRegistrarName, nullptr); }
};

// Plays the user in the save dialog. `choose` decides if it is set, otherwise `answer`, and with
// neither set the dialog counts as cancelled.
struct StandInDialogs final : Served<FileDialogs> {
  QCoro::Task<std::optional<QString>> saveLocation(QString suggested) override {
    asked = suggested;
    std::optional<QString> chosen = choose ? choose(suggested) : answer;  // co_return moves from what it names
    co_return chosen;
  }
  // Notes the filters and the folder, then goes through `saveLocation`, so `asked` and the choice
  // work the same for both calls.
  QCoro::Task<std::optional<QString>> saveLocationFor(QString suggested, QStringList filters, QString folder) override {
    types = filters;
    openedIn = folder;
    auto asking = saveLocation(std::move(suggested));
    co_return co_await std::move(asking);
  }
  QCoro::Task<std::optional<QString>> openLocation(QString, QStringList) override { co_return std::nullopt; }
  // Empty means the user cancelled. The value stays for later saves until a test changes or resets
  // it.
  std::optional<QString> answer;
  // Chooses in place of `answer`, given the suggested name.
  std::function<std::optional<QString>(const QString&)> choose;
  QString asked;
  QStringList types;
  QString openedIn;
};

// Collects the files of each call in order and does not clear them, so `front()` is the first file
// shared in a test.
struct StandInShare final : Served<ShareService> {
  QCoro::Task<void> shareFiles(std::vector<SharedFile> files) override {
    shared.insert(shared.end(), files.begin(), files.end());
    co_return;
  }
  QCoro::Task<void> shareText(QString) override { co_return; }
  std::vector<SharedFile> shared;
};

// The marker text keeps a file that cannot be opened apart from one that is there but empty.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Null while something other than a menu sheet is on top, so it can serve as a condition to wait
// on.
KelvoMenuSheet* menuOf(const KitWindow& w) {
  auto* surface = qobject_cast<KelvoSheetSurface*>(w.top());
  return surface != nullptr ? qobject_cast<KelvoMenuSheet*>(surface->content()) : nullptr;
}

TEST(MediaEditSaving, TheSaveSheetOffersWhatTheProjectCanBe) {
  KitWindow w;
  EditProject project;
  project.audio.push_back(track(TrackKind::audio, 0, 4));
  auto picking = askSaveFormat(w.page(), project);
  KelvoMenuSheet* menu = menuOf(w);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->tiles().size(), 2u);
  // With only a sound in the project the video entry is disabled but still listed, which keeps the
  // tile positions fixed: 0 is MP4, 1 is MP3. The answer `true` stands for MP3.
  EXPECT_FALSE(menu->tiles()[0]->isEnabled());
  EXPECT_EQ(menu->tiles()[0]->text(), QStringLiteral("Video with sound (MP4)"));
  EXPECT_TRUE(menu->tiles()[1]->isEnabled());
  QTest::mouseClick(menu->tiles()[1], Qt::LeftButton);
  EXPECT_EQ(run(std::move(picking)), true);
}

TEST(MediaEditSaving, AnEmptyNameMeansTheDefault) {
  KitWindow w;
  auto naming = askExportName(w.page(), false);
  auto* dialog = qobject_cast<KelvoTextDialog*>(w.top());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->lineField()->text(), QStringLiteral("video"));
  // An emptied field confirmed with OK falls back to the name that was offered, whereas Cancel
  // below gives no name at all.
  dialog->lineField()->clear();
  QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
  EXPECT_EQ(run(std::move(naming)), QStringLiteral("video"));

  auto typed = askExportName(w.page(), true);
  dialog = qobject_cast<KelvoTextDialog*>(w.top());
  ASSERT_NE(dialog, nullptr);
  dialog->lineField()->setText(QStringLiteral("  Walk in the park "));
  QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
  EXPECT_EQ(run(std::move(typed)), QStringLiteral("Walk in the park"));

  auto cancelled = askExportName(w.page(), true);
  dialog = qobject_cast<KelvoTextDialog*>(w.top());
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(run(std::move(cancelled)));
}

class DeliveryTest : public ::testing::Test {
 protected:
  DeliveryTest() {
    QFile file(exported);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("exported bytes");
  }
  // Null until a dialog is on top. The title, text and icon helpers dereference it, so a test must
  // wait for the frame before it calls them.
  KelvoDialogFrame* frame() const { return qobject_cast<KelvoDialogFrame*>(w.top()); }
  QString titleText() const { return qobject_cast<QLabel*>(frame()->titleControl())->text(); }
  // The frame shows body text as styled rich text and keeps the plain text.
  QString contentText() const { return frame()->contentControl()->property("plainText").toString(); }
  QString iconGlyph() const {
    auto* circle = qobject_cast<KelvoIconCircle*>(frame()->iconControl());
    return circle != nullptr ? circle->icon() : QString();
  }

  KitWindow w;
  StandInDialogs dialogs;
  StandInShare share;
  kelvo::testing::ScratchFolder scratch;
  // Must be declared after `scratch`, whose folder it needs while the members are initialised. The
  // constructor body then writes the file at this path.
  QString exported = scratch.file(QStringLiteral("My clip.mp4"));
};

TEST_F(DeliveryTest, ACancelledLocationAnswersFalseWithoutADialog) {
  // `dialogs.answer` is still empty, so the location is cancelled and the task ends without a
  // click. A depth of 1 shows that only the page is left. The suggestion is the export's bare file
  // name.
  auto delivering = deliverExport(w.page(), exported);
  EXPECT_EQ(run(std::move(delivering)), Delivery::cancelled);
  EXPECT_EQ(dialogs.asked, QStringLiteral("My clip.mp4"));
  EXPECT_EQ(w.depth(), 1u);
}

TEST_F(DeliveryTest, ACopyIsConfirmedAndCanBeShared) {
  const QString target = scratch.file(QStringLiteral("kept.mp4"));
  dialogs.answer = target;
  auto delivering = deliverExport(w.page(), exported);
  // The closing dialog comes after the location has been answered and the copy tried, so it has to
  // be waited for. Once it shows, the copy can be compared.
  ASSERT_TRUE(waitUntil([&] { return frame() != nullptr; }));
  EXPECT_EQ(titleText(), QStringLiteral("Done"));
  EXPECT_EQ(contentText(), QStringLiteral("Saved as ") + target + QLatin1Char('.'));
  EXPECT_EQ(iconGlyph(), QStringLiteral("check_circle_outline"));
  EXPECT_EQ(contents(target), QByteArray("exported bytes"));
  QPushButton* shareButton = testing::shownButton(QStringLiteral("Share"));
  ASSERT_NE(shareButton, nullptr);
  QTest::mouseClick(shareButton, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !share.shared.empty(); }));
  EXPECT_EQ(share.shared.front().path, target) << "the user's copy, which outlives the temporary one";
  EXPECT_EQ(share.shared.front().mime, QStringLiteral("video/mp4"));
  EXPECT_NE(frame(), nullptr) << "Share leaves the dialog open";
  QTest::mouseClick(testing::shownButton(QStringLiteral("OK")), Qt::LeftButton);
  EXPECT_EQ(run(std::move(delivering)), Delivery::copied);
}

TEST_F(DeliveryTest, AFailedCopySaysWhyAndAnswersFalse) {
  // The parent folder does not exist, so the copy fails. The outcome is still told in a dialog,
  // and `Delivery::failed` comes back only after OK.
  dialogs.answer = scratch.file(QStringLiteral("no such folder/kept.mp4"));
  auto delivering = deliverExport(w.page(), exported);
  ASSERT_TRUE(waitUntil([&] { return frame() != nullptr; }));
  EXPECT_EQ(titleText(), QStringLiteral("Finished"));
  EXPECT_TRUE(contentText().startsWith(QStringLiteral("Could not save it: "))) << contentText().toStdString();
  EXPECT_EQ(iconGlyph(), QStringLiteral("error_outline")) << "a failure shown with the check mark of success";
  QTest::mouseClick(testing::shownButton(QStringLiteral("OK")), Qt::LeftButton);
  EXPECT_EQ(run(std::move(delivering)), Delivery::failed);
}

class SaveFlowTest : public kelvo::testing::MediaTest {
 protected:
  // Saves as MP4 (or as MP3) under the offered name.
  void answerTheQuestions(bool mp3 = false) {
    // Each question has to be on top before it is clicked. While the menu sheet is still there the
    // cast to `KelvoTextDialog` gives null, so the second wait lasts until the name is asked. A
    // failed ASSERT leaves only this helper, not the test that called it.
    KelvoMenuSheet* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = menuOf(host.window)) != nullptr; }));
    QTest::mouseClick(menu->tiles()[mp3 ? 1 : 0], Qt::LeftButton);
    KelvoTextDialog* name = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (name = qobject_cast<KelvoTextDialog*>(host.window.top())) != nullptr; }));
    QTest::mouseClick(name->okButton(), Qt::LeftButton);
  }
  // Lists the folders that exports are rendered into. Tests compare listings from before and after
  // a save, so folders that were already there do no harm.
  static QStringList exportFolders() {
    return QDir(AppFolders::temporary()).entryList({QStringLiteral("edit_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  }

  kelvo::testing::StandInPage host;
  StandInDialogs dialogs;
};

TEST_F(SaveFlowTest, AnEmptyProjectIsNotSaved) {
  // Finishes without a click: an empty project is turned away before the first question.
  EXPECT_FALSE(run(saveProject(&host)));
  EXPECT_EQ(host.said, QStringList{QStringLiteral("Add a video or a sound first.")});
}

TEST_F(SaveFlowTest, TheWorkIsSavedOnlyOnceTheFileIsKept) {
  host.project_.video = track(TrackKind::video, 0, 1);
  host.project_.video->path = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  host.unsaved = true;

  const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  // The first save is expected to open in the user's videos folder, so that folder has to exist.
  ASSERT_TRUE(QDir().mkpath(videos));
  const QStringList before = exportFolders();

  // A cancelled location: exported, but not saved; the export goes all the same.
  auto cancelled = saveProject(&host);
  answerTheQuestions();
  // The location is asked only after rendering. That is why a cancelled save still shows one busy
  // text and progress up to 1.0, while the work stays unsaved and the save count stays 0.
  EXPECT_FALSE(run(std::move(cancelled)));
  EXPECT_EQ(dialogs.asked, QStringLiteral("video.mp4"));
  EXPECT_EQ(dialogs.types, QStringList{QStringLiteral("MP4 (*.mp4)")});
  EXPECT_EQ(dialogs.openedIn, videos);
  EXPECT_EQ(exportFolders(), before);
  EXPECT_TRUE(host.unsaved);
  EXPECT_EQ(host.saved, 0);
  EXPECT_EQ(host.busyTexts, QStringList{QStringLiteral("Making the video…")});
  EXPECT_FALSE(host.busy);
  EXPECT_FALSE(host.running);
  ASSERT_FALSE(host.progressShown.empty());
  EXPECT_EQ(host.progressShown.back(), 1.0);

  dialogs.answer = scratch.file(QStringLiteral("kept.mp4"));
  auto saving = saveProject(&host);
  answerTheQuestions();
  QPushButton* ok = nullptr;
  // The OK button appears only after the video has been rendered and copied, hence the long limit.
  ASSERT_TRUE(waitUntil([&] { return (ok = testing::shownButton(QStringLiteral("OK"))) != nullptr; }, std::chrono::seconds(60)));
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(run(std::move(saving)));
  EXPECT_FALSE(host.unsaved);
  EXPECT_EQ(host.saved, 1);
  EXPECT_TRUE(QFileInfo(*dialogs.answer).size() > 0);
  EXPECT_EQ(exportFolders(), before) << "the rendered copy goes once it has been copied";

  // The next save opens where the last one went.
  dialogs.answer.reset();
  auto again = saveProject(&host);
  answerTheQuestions();
  EXPECT_FALSE(run(std::move(again)));
  EXPECT_EQ(dialogs.openedIn, scratch.path());
}

// The temporary folder holds the export itself and is emptied: choosing the
// export as its own copy, or any place beside it, saves nothing.
TEST_F(SaveFlowTest, ASaveIntoTheTemporaryFolderIsRefusedAndTheWorkStaysUnsaved) {
  host.project_.video = track(TrackKind::video, 0, 1);
  host.project_.video->path = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  host.unsaved = true;
  const QStringList before = exportFolders();
  // The order matters for the count at the end of the loop: each refused save leaves its export
  // folder behind, so there is one more than before after the first pass and two more after the
  // second.
  for (const bool itself : {true, false}) {
    SCOPED_TRACE(itself ? "the export itself" : "beside it");
    QString chosen;
    // Runs while the save is under way, when the export has been rendered. It starts from a path
    // beside the exports, and in the first pass replaces it with the file of the suggested name
    // found in an export folder.
    dialogs.choose = [&](const QString& suggested) -> std::optional<QString> {
      chosen = AppFolders::join(AppFolders::temporary(), QStringLiteral("kept.mp4"));
      for (const QString& folder : exportFolders()) {
        const QString rendered = AppFolders::join(AppFolders::join(AppFolders::temporary(), folder), suggested);
        if (itself && QFileInfo::exists(rendered)) chosen = rendered;
      }
      return chosen;
    };
    auto saving = saveProject(&host);
    answerTheQuestions();
    KelvoDialogFrame* frame = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (frame = qobject_cast<KelvoDialogFrame*>(host.window.top())) != nullptr; },
                          std::chrono::seconds(60)));
    EXPECT_EQ(qobject_cast<QLabel*>(frame->titleControl())->text(), QStringLiteral("Finished"));
    EXPECT_EQ(frame->contentControl()->property("plainText").toString(),
              QStringLiteral("The temporary folder is emptied from time to time, so nothing is saved there. "
                             "Choose another folder."));
    QTest::mouseClick(testing::shownButton(QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_FALSE(run(std::move(saving)));
    EXPECT_TRUE(host.unsaved) << "the draft stays";
    EXPECT_EQ(host.saved, 0);
    // In the other pass `chosen` is the export itself, which does exist, so only the path beside
    // it can be checked for absence.
    if (!itself) {
      EXPECT_FALSE(QFileInfo::exists(chosen));
    }
    // Nothing was copied: the export stays for what Share offered.
    EXPECT_EQ(exportFolders().size(), before.size() + (itself ? 1 : 2));
  }
}

// An export onto a nearly full disk: FFmpeg ends with the code 0 although
// the file is cut off. Nothing is offered as saved; the page says the disk
// is full and the work stays unsaved with its draft.
TEST_F(SaveFlowTest, AnExportOnAFullDiskSaysSoAndTheWorkStaysUnsaved) {
  // An MP3 of 240 KB: FFmpeg 5.1 ends its job with the code 0 however
  // little of it reached the disk.
  host.project_.audio.push_back(track(TrackKind::audio, 0, 60));
  host.project_.audio.back()->path = makeTone(QStringLiteral("song.m4a"), 60, 300);
  host.unsaved = true;
  dialogs.answer = scratch.file(QStringLiteral("kept.mp4"));
  // All three sizes are below the 240 KB the sound needs, so the file is cut off at a different
  // point in each pass.
  for (const qint64 free : {4 * 1024, 24 * 1024, 150 * 1024}) {
    SCOPED_TRACE(QStringLiteral("%1 KB free").arg(free / 1024).toStdString());
    // Mounted over the temporary folder, where exports are rendered. As a local of the loop it is
    // gone before the next size is mounted.
    testing::SmallDisk disk(AppFolders::temporary(), free);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    // `host.said` keeps growing from pass to pass, so only an entry beyond this count belongs to
    // the current save.
    const qsizetype saidBefore = host.said.size();
    auto saving = saveProject(&host);
    answerTheQuestions(true);
    // Either outcome ends the wait, the expected message or a dialog that should not come. In the
    // second case the dialog is clicked away after the failure is noted, because the save cannot
    // finish while it is open.
    ASSERT_TRUE(waitUntil([&] { return host.said.size() > saidBefore || testing::shownButton(QStringLiteral("OK")); },
                          std::chrono::seconds(60)));
    if (QPushButton* ok = testing::shownButton(QStringLiteral("OK"))) {
      ADD_FAILURE() << "a cut-off export was delivered";
      QTest::mouseClick(ok, Qt::LeftButton);
    }
    EXPECT_FALSE(run(std::move(saving)));
    ASSERT_GT(host.said.size(), saidBefore);
    EXPECT_EQ(host.said.back(), QStringLiteral("Could not make the file. ") + QString::fromLatin1(kDiskFullSentence));
    EXPECT_TRUE(host.unsaved);
    EXPECT_EQ(host.saved, 0);
    EXPECT_FALSE(QFileInfo::exists(*dialogs.answer));
    // Compared with an empty list rather than an earlier listing: on the freshly mounted disk no
    // export folder may remain.
    EXPECT_EQ(exportFolders(), QStringList()) << "a cut-off export stayed";
  }
}

// A copy into a folder that cannot be written fails with its reason, and
// the export it could not copy stays: Share offered it, and whatever took
// it reads it after the dialog has closed.
TEST_F(SaveFlowTest, AFailedCopyKeepsTheExportThatShareOffered) {
  StandInShare share;
  host.project_.video = track(TrackKind::video, 0, 1);
  host.project_.video->path = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  host.unsaved = true;
  // A disk of 1 MiB inside the scratch folder. As a local it is released before the fixture's
  // scratch folder goes.
  testing::SmallDisk locked(scratch.file(QStringLiteral("locked")), 1 << 20);
  if (!locked.mounted() || !locked.makeReadOnly()) GTEST_SKIP() << "no read-only disk can be mounted here";
  dialogs.answer = scratch.file(QStringLiteral("locked/kept.mp4"));
  auto saving = saveProject(&host);
  answerTheQuestions();
  KelvoDialogFrame* frame = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (frame = qobject_cast<KelvoDialogFrame*>(host.window.top())) != nullptr; },
                        std::chrono::seconds(60)));
  const QString said = frame->contentControl()->property("plainText").toString();
  EXPECT_TRUE(said.startsWith(QStringLiteral("Could not save it: could not write there: "))) << said.toStdString();
  EXPECT_EQ(qobject_cast<KelvoIconCircle*>(frame->iconControl())->icon(), QStringLiteral("error_outline"));
  QTest::mouseClick(testing::shownButton(QStringLiteral("Share")), Qt::LeftButton);
  // The shared file must have arrived before OK closes the dialog, since its path is read
  // afterwards.
  ASSERT_TRUE(waitUntil([&] { return !share.shared.empty(); }));
  QTest::mouseClick(testing::shownButton(QStringLiteral("OK")), Qt::LeftButton);
  EXPECT_FALSE(run(std::move(saving)));
  const QString offered = share.shared.front().path;
  // The save has ended by now, so a length of about 1 s proves that the export is still there and
  // still readable as video.
  EXPECT_NEAR(testing::secondsOf(offered), 1.0, 0.2) << "Share offered a file that went with the dialog";
  EXPECT_TRUE(host.unsaved);
  EXPECT_EQ(host.saved, 0);
  // A failed copy leaves the export in place, so the test clears it away itself.
  removeExport(offered);
}

}  // namespace
}  // namespace kelvo
