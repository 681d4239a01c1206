#include "kelvo/file_dialogs/file_dialogs_service.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

namespace {

// Runs a dialog without blocking the application thread; answers the
// chosen files, none when it was cancelled. The dialog is deleted only
// after its answer was read: the awaited signal arrives queued, so a dialog
// that deleted itself on closing would be gone first and never answer.
QCoro::Task<QStringList> chosenWith(QFileDialog* dialog) {
  QPointer<QFileDialog> guard(dialog);
  dialog->open();
  const auto result = co_await qCoro(dialog, &QDialog::finished);
  if (!guard) co_return QStringList();
  QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
  dialog->deleteLater();
  co_return files;
}

// The one chosen file, or nothing.
QCoro::Task<std::optional<QString>> chooseWith(QFileDialog* dialog) {
  auto choosing = chosenWith(dialog);
  const QStringList files = co_await std::move(choosing);
  if (files.isEmpty()) co_return std::nullopt;
  co_return files.front();
}

// The window a dialog belongs to: the active one, or, while that is a
// window that has just closed (a dialog that answered a moment ago is still
// the active window until the system says otherwise, and is on its way to
// being deleted), the nearest shown window it belonged to. A dialog made the
// child of a closed one would be deleted with it and never answer.
QWidget* ownerWindow() {
  QWidget* owner = QApplication::activeWindow();
  while (owner && !owner->isVisible()) owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
  return owner;
}

// The extensions a dialog's types offer ("Videos (*.mp4 *.mov)" gives
// "mp4" and "mov"), in their order.
QStringList extensionsOf(const QStringList& nameFilters) {
  static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
  QStringList extensions;
  for (const QString& filter : nameFilters)
    for (const QRegularExpressionMatch& found : pattern.globalMatch(filter)) extensions << found.captured(1);
  return extensions;
}

// Where a dialog for files with these extensions opens: the user's
// Pictures, Videos or Music folder when those of a known kind are all of
// that kind and the folder is there, else the home folder (never the program's working
// folder, which is nobody's place to look).
QString userFolderFor(const QStringList& extensions) {
  const QMimeDatabase types;
  std::optional<QStandardPaths::StandardLocation> kind;
  for (const QString& extension : extensions) {
    const QString type = types.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension).name();
    std::optional<QStandardPaths::StandardLocation> its;
    if (type.startsWith(QLatin1String("image/"))) its = QStandardPaths::PicturesLocation;
    else if (type.startsWith(QLatin1String("video/"))) its = QStandardPaths::MoviesLocation;
    else if (type.startsWith(QLatin1String("audio/"))) its = QStandardPaths::MusicLocation;
    if (!its) continue;  // a type of no kind of its own
    if (kind && *kind != *its) return QDir::homePath();
    kind = its;
  }
  if (kind) {
    const QString folder = QStandardPaths::writableLocation(*kind);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  }
  return QDir::homePath();
}

QFileDialog* openDialog(const QString& title, const QStringList& nameFilters, QFileDialog::FileMode mode) {
  auto* dialog = new QFileDialog(ownerWindow(), title);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(mode);
  if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
  dialog->setDirectory(userFolderFor(extensionsOf(nameFilters)));
  return dialog;
}

// The extension a bare name is given: the offered type's first ("Videos
// (*.mp4)" gives "mp4"), else the suggested name's.
QString defaultSuffix(const QString& suggestedName, const QStringList& nameFilters) {
  if (!nameFilters.isEmpty())
    if (const QStringList offered = extensionsOf({nameFilters.front()}); !offered.isEmpty()) return offered.front();
  return QFileInfo(suggestedName).suffix();
}

QFileDialog* saveDialog(const QString& suggestedName, const QStringList& nameFilters, const QString& folder) {
  auto* dialog = new QFileDialog(ownerWindow());
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
  dialog->setDefaultSuffix(defaultSuffix(suggestedName, nameFilters));
  QStringList extensions = extensionsOf(nameFilters);
  if (const QString own = QFileInfo(suggestedName).suffix(); !own.isEmpty()) extensions << own;
  dialog->setDirectory(folder.isEmpty() ? userFolderFor(extensions) : folder);
  dialog->selectFile(suggestedName);
  return dialog;
}

class Implementation final : public kelvo::FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> saveLocation(QString suggestedName) override {
    auto choosing = chooseWith(saveDialog(suggestedName, {}, {}));
    co_return co_await std::move(choosing);
  }

  QCoro::Task<std::optional<QString>> saveLocationFor(QString suggestedName, QStringList nameFilters,
                                                      QString folder) override {
    auto choosing = chooseWith(saveDialog(suggestedName, nameFilters, folder));
    co_return co_await std::move(choosing);
  }

  QCoro::Task<std::optional<QString>> openLocation(QString title, QStringList nameFilters) override {
    auto choosing = chooseWith(openDialog(title, nameFilters, QFileDialog::ExistingFile));
    co_return co_await std::move(choosing);
  }

  QCoro::Task<QStringList> openLocations(QString title, QStringList nameFilters) override {
    auto choosing = chosenWith(openDialog(title, nameFilters, QFileDialog::ExistingFiles));
    co_return co_await std::move(choosing);
  }
};

}  // namespace

void KelvoFileDialogsRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::FileDialogs>(registrar, new Implementation());
}

namespace kelvo {
KELVO_SERVICE_EXPORT FileDialogs* makeFileDialogsForTesting();
FileDialogs* makeFileDialogsForTesting() { return new Implementation(); }
}  // namespace kelvo
