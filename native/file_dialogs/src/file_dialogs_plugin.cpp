#include "kelvo/file_dialogs/file_dialogs_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace {

// Runs a dialog without blocking the application thread; answers the one
// chosen file, or nothing.
QCoro::Task<std::optional<QString>> chooseWith(QFileDialog* dialog) {
  QPointer<QFileDialog> guard(dialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  const auto result = co_await qCoro(dialog, &QDialog::finished);
  if (!guard || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
  co_return dialog->selectedFiles().front();
}

class Implementation final : public kelvo::FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> saveLocation(QString suggestedName) override {
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedName);
    co_return co_await chooseWith(dialog);
  }

  QCoro::Task<std::optional<QString>> openLocation(QString title, QStringList nameFilters) override {
    auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    co_return co_await chooseWith(dialog);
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
