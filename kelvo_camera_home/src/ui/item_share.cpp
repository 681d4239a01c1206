// Sharing an item: the offer to copy its transcript, then its file handed
// to the system's share service.
#include "ui/taken_items.h"

#include "services/ffmpeg_media_io.h"

#include "background.h"
#include "dialogs/dialogs.h"
#include "engine_binding.h"
#include "kelvo/share/share_service.h"
#include "messages/failure_text.h"
#include "still_shown.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kelvo {

// Tells share() whether to go on: true when there is nothing to offer or the question was
// answered, false when it was cancelled. Photos and items without words are passed without asking.
QCoro::Task<bool> TakenItems::offerTranscript(CameraItem item) {
  if (item.words().empty() || item.kind() == CameraKind::photo) co_return true;
  const QString transcript = transcriptOf(item);
  if (transcript.isEmpty()) co_return true;
  const QString noun = item.kind() == CameraKind::video ? QStringLiteral("video") : QStringLiteral("recording");
  KelvoDialogOptions dialog;
  dialog.icon = DialogIcon{QStringLiteral("subject"), QColor()};
  dialog.title = QStringLiteral("Copy the transcript too?");
  dialog.content = QStringLiteral("The ") + noun +
                   QStringLiteral(" has a transcript. Copy it to the clipboard, to paste with what you share?");
  dialog.actions = [] {
    return std::vector<QAbstractButton*>{closingButton(QStringLiteral("Cancel"), ButtonKind::Text, std::any()),
                                         closingButton(QStringLiteral("No, just share"), ButtonKind::Text, false),
                                         closingButton(QStringLiteral("Copy and share"), ButtonKind::Filled, true)};
  };
  auto asking = kelvoDialog<bool>(screen_, std::move(dialog));
  // No value ends the share, false shares without copying, and true puts the transcript on the
  // clipboard before the file is handed over.
  const std::optional<bool> copy = co_await std::move(asking);
  if (!copy) co_return false;
  if (*copy) QGuiApplication::clipboard()->setText(transcript);
  co_return true;
}

QCoro::Task<void> TakenItems::share(CameraItem item) {
  // Taken before the first wait, because this object can go away while the dialog is open.
  auto shown = stillShown(this);
  auto offering = offerTranscript(item);
  const bool goOn = co_await std::move(offering);
  // The order matters: `shown` is tested before screen_, which is a member and must not be read
  // once the object is gone.
  if (!goOn || !shown || !screen_) co_return;
  try {
    SharedFile file{item.path(), item.mime()};
    // A video may go out as a different file. When the path that comes back differs from the
    // item's own, path and type change together, since the item's type need not fit the new file.
    if (item.kind() == CameraKind::video) {
      auto readying = whatsappReady(item.path());
      const QString ready = co_await std::move(readying);
      if (ready != item.path()) file = {ready, QStringLiteral("video/mp4")};
    }
    ShareService* service = kelvo::service<ShareService>();
    // Thrown rather than reported here, so that a missing service reaches the user through the
    // same message as a failed share.
    if (!service) throw SentenceError(QStringLiteral("Nothing on this system can share files."));
    auto sharing = service->shareFiles({file});
    co_await std::move(sharing);
  } catch (const std::exception& error) {
    // Tested again because the failure may come after a wait that outlasted this object.
    if (shown) say(QStringLiteral("Could not share it: ") + failureText(error));
  }
}

}  // namespace kelvo
