/*
 * Carries a project from the Save command to a file where the user wants it. saveProject() asks
 * for the format and the name, renders into a temporary file and passes that to deliverExport(),
 * which copies it out and reports how that went. The page can close during any of these waits, so
 * a guarded pointer to it is tested before the host is used again. The delivery's result then
 * settles two things: whether the temporary file is removed and whether the project counts as
 * saved.
 */
#include "ui/media_edit_saving.h"

#include "services/media_edit_changes.h"

#include "kelvo/file_dialogs/file_dialogs_service.h"
#include "kelvo/share/share_service.h"

#include "app_folders.h"
#include "dialogs/dialogs.h"
#include "dialogs/menu_sheet.h"
#include "engine_binding.h"
#include "kit_style.h"
#include "messages/failure_text.h"
#include "messages/notification_bar.h"
#include "services/camera_media.h"
#include "services/file_save.h"
#include "worker.h"

#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

#include <stdexcept>

namespace kelvo {

QCoro::Task<std::optional<bool>> askSaveFormat(const QWidget* context, const EditProject& project) {
  std::vector<KelvoMenuItem<bool>> items;
  for (const SaveChoice& choice : saveChoices(project))
    items.push_back({.value = choice.mp3,
                     .label = choice.label,
                     .icon = choice.mp3 ? QStringLiteral("audiotrack") : QStringLiteral("movie"),
                     .colour = QColor::fromRgba(choice.mp3 ? 0xFFEF6C00 : 0xFFD81B60),
                     .subtitle = choice.subtitle,
                     .enabled = choice.enabled});
  auto picking = showKelvoMenuSheet<bool>(context, {.items = std::move(items), .title = QStringLiteral("Save as")});
  co_return co_await std::move(picking);
}

// Cancelling and leaving the field blank are different answers: the first gives nothing and ends
// the save, the second gives the fallback name. The field starts with that same name, so accepting
// it unchanged for an MP4 gives "video".
QCoro::Task<std::optional<QString>> askExportName(const QWidget* context, bool mp3) {
  const QString fallback = mp3 ? QStringLiteral("recording") : QStringLiteral("video");
  auto asking = askText(context, KelvoTextKind::Plain, QStringLiteral("Save"),
                        QStringLiteral("Name this ") + (mp3 ? QStringLiteral("MP3") : QStringLiteral("MP4")),
                        {.allowEmpty = true,
                         .hint = fallback,
                         .initial = fallback,
                         .label = mp3 ? QStringLiteral(".mp3") : QStringLiteral(".mp4")});
  std::optional<QString> name = co_await std::move(asking);
  if (!name) co_return std::nullopt;
  const QString trimmed = name->trimmed();
  co_return trimmed.isEmpty() ? fallback : trimmed;
}

namespace {

// Where the save dialog opens: the folder of the last file saved here, else
// the user's Videos or Music folder, else the system's choice.
QString& lastSaveFolder() {
  // Lives as long as the program runs and is not stored anywhere. The reference returned is also
  // how deliverExport() sets it.
  static QString folder;
  return folder;
}

QString saveFolderFor(const QString& extension) {
  // The remembered folder is checked again each time, as it may have been deleted or its drive
  // removed since the last save.
  if (!lastSaveFolder().isEmpty() && QFileInfo(lastSaveFolder()).isDir()) return lastSaveFolder();
  const auto kind = extension.compare(QStringLiteral("mp3"), Qt::CaseInsensitive) == 0 ? QStandardPaths::MusicLocation
                                                                                        : QStandardPaths::MoviesLocation;
  const QString standard = QStandardPaths::writableLocation(kind);
  return QFileInfo(standard).isDir() ? standard : QString();
}

// Shares the exported file; a failure shows in the notification bar while
// `where` is still shown.
QCoro::Task<void> shareExport(QPointer<QWidget> where, QString exported) {
  try {
    ShareService* service = kelvo::service<ShareService>();
    if (!service) throw CameraMediaException(QStringLiteral("Nothing on this system can share files."));
    const QString mime = exported.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive) ? QStringLiteral("audio/mpeg")
                                                                                       : QStringLiteral("video/mp4");
    auto sharing = service->shareFiles({{exported, mime}});
    co_await std::move(sharing);
  } catch (const std::exception& error) {
    if (where) NotificationBar::show(where, QStringLiteral("Could not share it: ") + failureText(error));
  }
}

}  // namespace

// Asks for a place, copies the file there and tells the user the outcome. Failures do not leave as
// exceptions from the copying: they become a message and Delivery::failed, which the caller needs
// in order to keep the rendered file.
QCoro::Task<Delivery> deliverExport(const QWidget* context, QString exported) {
  const QPointer<const QWidget> shown(context);
  const SuggestedName suggested = suggestedName(exported);
  QString message;
  bool copied = false;
  QString shared = exported;
  try {
    FileDialogs* dialogs = kelvo::service<FileDialogs>();
    if (!dialogs) throw std::runtime_error("there is no save dialog on this system");
    const QString extension = QFileInfo(suggested.fileName).suffix();
    // For a suggested name of "clip.mp4" this gives the filter "MP4 (*.mp4)".
    const QStringList types{extension.toUpper() + QStringLiteral(" (*.") + extension + QLatin1Char(')')};
    auto asking = dialogs->saveLocationFor(suggested.fileName, types, saveFolderFor(extension));
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen) co_return Delivery::cancelled;
    const QString target = *chosen;
    // The paths are captured by value, so the worker's step does not lean on this coroutine's
    // locals.
    auto copying = onWorker([exported, target] {
      // The export itself lies there, and the folder is emptied: a copy
      // there would not last, and the export as its own copy is no copy.
      if (AppFolders::inTemporary(target))
        throw CameraMediaException(QStringLiteral(
            "The temporary folder is emptied from time to time, so nothing is saved there. Choose another folder."));
      copyFileReplacing(exported, target);
    });
    co_await std::move(copying);
    // Set only after the copy has been awaited. A throw before this point leaves the flag false,
    // the remembered folder as it was, and the export itself as the file to share.
    copied = true;
    lastSaveFolder() = QFileInfo(target).absolutePath();
    // The user's copy is the one shared from here on.
    shared = target;
    message = QStringLiteral("Saved as ") + target + QLatin1Char('.');
  } catch (const CameraMediaException& error) {
    // This type's message is already written for the user and stands alone, while other errors get
    // a lead-in. The handler has to come before the general one, which would catch this type as
    // well.
    message = error.message();
  } catch (const std::exception& error) {
    message = QStringLiteral("Could not save it: ") + QString::fromUtf8(error.what());
  }
  const Delivery delivered = copied ? Delivery::copied : Delivery::failed;
  // With the page gone there is nobody to tell, but the result still goes back so that the caller
  // can clean up.
  if (!shown) co_return delivered;
  KelvoDialogOptions options;
  // Only a kept copy gets the check mark; a failure shows as one.
  options.icon = DialogIcon{copied ? QStringLiteral("check_circle_outline") : QStringLiteral("error_outline")};
  options.title = message.startsWith(QStringLiteral("Saved")) ? QStringLiteral("Done") : QStringLiteral("Finished");
  options.content = message;
  options.actions = [shared] {
    // Share is an ordinary button, not a closing one, so the dialog stays for OK. Its QPointer
    // lets shareExport() notice when the button, and with it the place for an error notice, has
    // gone.
    auto* share = new QPushButton(QStringLiteral("Share"));
    setButtonKind(share, ButtonKind::Text);
    QObject::connect(share, &QAbstractButton::clicked, share,
                     [share, shared] { (void)shareExport(QPointer<QWidget>(share), shared); });
    QPushButton* ok = closingButton(QStringLiteral("OK"), ButtonKind::Filled, true);
    ok->setMinimumHeight(44);
    return std::vector<QAbstractButton*>{share, ok};
  };
  auto telling = showKelvoDialog(shown, std::move(options));
  co_await std::move(telling);
  co_return delivered;
}

// The guarded page pointer stands for the host's life too: after each wait it is tested before the
// host is touched. Each early return answers false and leaves the project unsaved.
QCoro::Task<bool> saveProject(MediaEditHost* host) {
  const QPointer<QWidget> shown(host->page());
  if (host->project().isEmpty()) {
    host->say(QStringLiteral("Add a video or a sound first."));
    co_return false;
  }
  host->stopPlayback();
  auto choosing = askSaveFormat(host->page(), host->project());
  const std::optional<bool> mp3 = co_await std::move(choosing);
  if (!shown || !mp3) co_return false;
  auto naming = askExportName(host->page(), *mp3);
  const std::optional<QString> name = co_await std::move(naming);
  if (!shown || !name) co_return false;

  // Shared between this coroutine, the host and the Stop action, so it lasts as long as any of
  // them may still use it.
  auto control = std::make_shared<MediaExport>();
  const QString making = *mp3 ? QStringLiteral("Making the MP3…") : QStringLiteral("Making the video…");
  const auto stop = [control] { (void)control->cancel(); };
  // Both settings go in one rebuild, so the page does not show a busy card without the export it
  // belongs to.
  host->rebuild([host, control, making, stop] {
    host->setRunningExport(control);
    host->setBusy(making, 0.0, stop);
  });
  QString exported;
  try {
    // Progress can still arrive after the page has closed, hence the test inside the callback.
    // Each report sets the busy card again with the same text and Stop action.
    auto exporting = exportProject(host->project(), control, *mp3, *name, [host, shown, making, stop](double p) {
      if (shown) host->rebuild([host, making, stop, p] { host->setBusy(making, p, stop); });
    });
    exported = co_await std::move(exporting);
  } catch (const std::exception& error) {
    if (!shown) co_return false;
    // The busy state is cleared before anything is said, so the message does not come up under a
    // card that still looks at work.
    host->rebuild([host] {
      host->setBusy(std::nullopt);
      host->setRunningExport(nullptr);
    });
    // A stop asked for by the user also ends up here as an exception. It needs no error message,
    // as the user knows the reason.
    if (!control->stopped) {
      const auto* media = dynamic_cast<const CameraMediaException*>(&error);
      host->say(media != nullptr ? media->message() : QString::fromUtf8(error.what()));
    }
    co_return false;
  }
  if (!shown) co_return false;
  // The export is over, so the card and its Stop action go before the save dialog opens.
  host->rebuild([host] {
    host->setBusy(std::nullopt);
    host->setRunningExport(nullptr);
  });
  auto delivering = deliverExport(host->page(), exported);
  const Delivery delivered = co_await std::move(delivering);
  // Three endings: a copy removes the rendered file and answers true, a cancelled choice removes
  // it and answers false, and a failed copy keeps it and answers false.
  const bool kept = delivered == Delivery::copied;
  // The rendered file in the temporary folder has served once copied, or
  // when no place was chosen (the page may be gone by now). A failed copy
  // leaves it as the only copy, which Share offered and whoever took it
  // reads later: it stays until the temporary folder is emptied.
  if (delivered != Delivery::failed) removeExport(exported);
  // The answer is true even if the page closed after the copy, but the host is told only while the
  // page is there.
  if (kept && shown) host->markSaved();
  co_return kept;
}

}  // namespace kelvo
