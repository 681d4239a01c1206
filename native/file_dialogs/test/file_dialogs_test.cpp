// The real file dialogs offscreen, answered through their name field and
// the Return key: several files come back in the order typed, one file
// alone, a place to save, a cancel gives nothing, and a form without its
// own several-files dialog offers the one-file dialog.
#include "kelvo/file_dialogs/file_dialogs_service.h"

#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelvo {
FileDialogs* makeFileDialogsForTesting();

namespace {

// The open dialog, once it shows.
QFileDialog* shownDialog() {
  QFileDialog* found = nullptr;
  testing::waitUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (dialog && dialog->isVisible()) found = dialog;
    }
    return found != nullptr;
  });
  return found;
}

// Puts `names` into the dialog's name field in `folder` and presses Return
// (set rather than typed, so no completion list takes the key).
void typeAndOpen(QFileDialog* dialog, const QString& folder, const QString& names) {
  dialog->setDirectory(folder);
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(field, nullptr);
  field->setText(names);
  QTest::keyClick(field, Qt::Key_Return);
}

class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.png", "a.png", "clip.mp4"}) {
      QFile file(folder_.file(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("x");
    }
  }
  testing::ScratchFolder folder_;
  std::unique_ptr<FileDialogs> dialogs_{makeFileDialogsForTesting()};
};

TEST_F(FileDialogsTest, SeveralFilesComeBackInTheOrderChosen) {
  auto asking = dialogs_->openLocations(QStringLiteral("Open photos"), {QStringLiteral("Photos (*.png)")});
  QFileDialog* dialog = shownDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open photos"));
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  typeAndOpen(dialog, folder_.path(), QStringLiteral("\"b.png\" \"a.png\""));
  const QStringList chosen = testing::run(std::move(asking));
  EXPECT_EQ(chosen, (QStringList{folder_.file(QStringLiteral("b.png")), folder_.file(QStringLiteral("a.png"))}));
}

TEST_F(FileDialogsTest, OneFileASaveLocationAndCancelledDialogs) {
  auto one = dialogs_->openLocations(QStringLiteral("Open photos"), {});
  typeAndOpen(shownDialog(), folder_.path(), QStringLiteral("a.png"));
  EXPECT_EQ(testing::run(std::move(one)), QStringList{folder_.file(QStringLiteral("a.png"))});

  auto cancelled = dialogs_->openLocations(QStringLiteral("Open photos"), {});
  shownDialog()->reject();
  EXPECT_TRUE(testing::run(std::move(cancelled)).isEmpty());

  auto single = dialogs_->openLocation(QStringLiteral("Open a video"), {});
  QFileDialog* dialog = shownDialog();
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  typeAndOpen(dialog, folder_.path(), QStringLiteral("clip.mp4"));
  EXPECT_EQ(testing::run(std::move(single)), folder_.file(QStringLiteral("clip.mp4")));

  auto none = dialogs_->openLocation(QStringLiteral("Open a video"), {});
  shownDialog()->reject();
  EXPECT_EQ(testing::run(std::move(none)), std::nullopt);

  auto saving = dialogs_->saveLocation(QStringLiteral("video.mp4"));
  dialog = shownDialog();
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  typeAndOpen(dialog, folder_.path(), QStringLiteral("holiday.mp4"));
  EXPECT_EQ(testing::run(std::move(saving)), folder_.file(QStringLiteral("holiday.mp4")));

  // Saving with one type, opening in a given folder.
  auto typed = dialogs_->saveLocationFor(QStringLiteral("song.mp3"), {QStringLiteral("MP3 (*.mp3)")}, folder_.path());
  dialog = shownDialog();
  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("MP3 (*.mp3)")});
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder_.path()).canonicalPath());
  dialog->reject();
  EXPECT_EQ(testing::run(std::move(typed)), std::nullopt);
}

// Without a folder of the caller's, a dialog opens in the user's own folder
// for the kind of files it offers, else in the home folder; never in the
// program's working folder.
TEST_F(FileDialogsTest, ADialogOpensInTheUsersFolderForItsKind) {
  const QString home = folder_.file(QStringLiteral("home"));
  for (const char* made : {"Pictures", "Videos"}) ASSERT_TRUE(QDir(home).mkpath(QString::fromLatin1(made)));
  const QByteArray oldHome = qgetenv("HOME");
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QFile::encodeName(home));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
  struct Restore {
    QByteArray home, config;
    ~Restore() {
      qputenv("HOME", home);
      if (config.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
      else qputenv("XDG_CONFIG_HOME", config);
    }
  } restore{oldHome, oldConfig};
  struct Case {
    const char* what;
    std::function<QCoro::Task<std::optional<QString>>()> ask;
    QString folder;
  };
  const QString videos = home + QStringLiteral("/Videos");
  const QString pictures = home + QStringLiteral("/Pictures");
  const Case cases[] = {
      {"a video to add",
       [this] { return dialogs_->openLocation(QStringLiteral("Open a video"), {QStringLiteral("Videos (*.mp4 *.mov)")}); },
       videos},
      {"a photo saved", [this] { return dialogs_->saveLocation(QStringLiteral("photo.jpg")); }, pictures},
      {"an export",
       [this] { return dialogs_->saveLocationFor(QStringLiteral("video.mp4"), {QStringLiteral("MP4 (*.mp4)")}, {}); },
       videos},
      {"a sound, with no Music folder", [this] { return dialogs_->saveLocation(QStringLiteral("song.mp3")); }, home},
      {"any file", [this] { return dialogs_->openLocation(QStringLiteral("Open"), {}); }, home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto asking = c.ask();
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(c.folder).canonicalPath());
    dialog->reject();
    EXPECT_EQ(testing::run(std::move(asking)), std::nullopt);
  }
}

TEST_F(FileDialogsTest, ABareNameIsSavedWithTheOfferedTypesExtension) {
  struct Case {
    QString suggested;
    QStringList types;
    QString typed;
    QString saved;
  };
  const std::vector<Case> cases{
      {QStringLiteral("video.mp4"), {QStringLiteral("Videos (*.mp4)")}, QStringLiteral("walk"),
       QStringLiteral("walk.mp4")},
      {QStringLiteral("song.mp3"), {QStringLiteral("MP3 (*.mp3)")}, QStringLiteral("tune.mp3"),
       QStringLiteral("tune.mp3")},
      {QStringLiteral("photo.jpg"), {}, QStringLiteral("beach"), QStringLiteral("beach.jpg")},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.typed.toStdString());
    auto saving = each.types.isEmpty() ? dialogs_->saveLocation(each.suggested)
                                       : dialogs_->saveLocationFor(each.suggested, each.types, folder_.path());
    typeAndOpen(shownDialog(), folder_.path(), each.typed);
    EXPECT_EQ(testing::run(std::move(saving)), folder_.file(each.saved));
  }
}

// Asked for while a window that has just closed is still the active one
// (as a file dialog that answered a moment ago is, until the system says
// otherwise), the dialog goes neither with that window nor unanswered; it
// belongs to the shown window the closed one belonged to.
TEST_F(FileDialogsTest, ADialogAskedForWhileAClosedWindowIsStillActiveOutlivesItAndAnswers) {
  QWidget main;
  main.show();
  for (const bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "the closed window belonged to a shown one" : "a closed window of its own");
    auto* closed = owned ? new QWidget(&main, Qt::Dialog) : new QWidget;
    closed->show();
    closed->hide();
    QApplication::setActiveWindow(closed);
    ASSERT_EQ(QApplication::activeWindow(), closed);
    auto asking = dialogs_->openLocation(QStringLiteral("Open a video"), {});
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), owned ? &main : nullptr);
    const QPointer<QFileDialog> alive(dialog);
    delete closed;
    ASSERT_TRUE(alive) << "the dialog went with the closed window";
    typeAndOpen(dialog, folder_.path(), QStringLiteral("clip.mp4"));
    EXPECT_EQ(testing::run(std::move(asking), std::chrono::seconds(10)), folder_.file(QStringLiteral("clip.mp4")));
  }
}

// A dialog system that knows only the one-file dialog.
struct OneFileOnly final : FileDialogs {
  QCoro::Task<std::optional<QString>> saveLocation(QString) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> openLocation(QString title, QStringList filters) override {
    asked = title + QLatin1Char('|') + filters.join(QLatin1Char(','));
    std::optional<QString> chosen = answer;
    co_return chosen;
  }
  std::optional<QString> answer;
  QString asked;
};

TEST(FileDialogsForm, WithoutASeveralFilesDialogTheOneFileDialogIsOffered) {
  OneFileOnly dialogs;
  dialogs.answer = QStringLiteral("/photos/a.png");
  EXPECT_EQ(testing::run(dialogs.openLocations(QStringLiteral("Open photos"), {QStringLiteral("Photos (*.png)")})),
            QStringList{QStringLiteral("/photos/a.png")});
  EXPECT_EQ(dialogs.asked, QStringLiteral("Open photos|Photos (*.png)"));
  dialogs.answer.reset();
  EXPECT_TRUE(testing::run(dialogs.openLocations(QStringLiteral("Open photos"), {})).isEmpty());
}

}  // namespace
}  // namespace kelvo
