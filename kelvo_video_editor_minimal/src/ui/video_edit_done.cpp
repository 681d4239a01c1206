// The simple video editor's "Done": making the result, keeping it, clearing
// the draft, and closing the page with the result's path.
#include "ui/video_edit_page.h"


#include "services/media_drafts.h"
#include "services/video_edit_saving.h"

#include "background.h"
#include "navigation/routes.h"
#include "messages/failure_text.h"
#include "still_shown.h"

#include <QFile>

namespace kelvo {


QCoro::Task<void> VideoEditPage::save() {
  if (!edit_.trim || busy_) co_return;
  auto shown = stillShown(this);
  if (!route_) route_ = Route::of(this);
  const std::int64_t length = videoLength();
  if (!editChanged(edit_, length)) {
    startLogged(MediaDrafts::instance().clear(kVideoEditDraft, path_), "drafts");
    closeRouteOf(this, path_);
    co_return;
  }
  pausePlayers();
  busy_ = true;
  message_.reset();
  rebuild();
  const QString source = path_;
  const VideoEdit edit = edit_;
  try {
    // The text picture comes before any FFmpeg job.
    std::optional<QByteArray> picture = wordsPicture();
    auto making = makeEditedVideo(source, edit, length, std::move(picture));
    const QString result = co_await std::move(making);
    if (!shown || !inStack()) {
      // Nobody takes the result any more: it goes, and the draft stays,
      // so the edit can be made again.
      if (result != source) QFile::remove(result);
      co_return;
    }
    if (keep_ && result != source) {
      // The result is kept before the draft goes: until then the draft can
      // make it again.
      const VideoEditHooks::KeepEdited keep = keep_;
      try {
        auto keeping = keep(result);
        co_await std::move(keeping);
      } catch (const std::exception& error) {
        QFile::remove(result);
        if (!shown) co_return;
        busy_ = false;
        message_ = QStringLiteral("Could not keep the video: ") + failureText(error);
        rebuild();
        co_return;
      }
      QFile::remove(result);
      auto clearing = MediaDrafts::instance().clear(kVideoEditDraft, source);
      co_await std::move(clearing);
      if (shown && inStack()) closeRouteOf(this, result);
      co_return;
    }
    auto clearing = MediaDrafts::instance().clear(kVideoEditDraft, source);
    co_await std::move(clearing);
    if (!shown || !inStack()) {
      if (result != source) QFile::remove(result);
      MediaDrafts::instance().save(kVideoEditDraft, source, draftOf(edit));
      co_return;
    }
    closeRouteOf(this, result);
  } catch (const std::exception& error) {
    if (!shown) co_return;
    busy_ = false;
    message_ = failureText(error);
    rebuild();
  }
}

}  // namespace kelvo
