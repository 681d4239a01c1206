// The simple video editor's spoken captions: writing down what is said with
// its progress, and dropping them.
#include "ui/video_edit_page.h"


#include "services/sound_editor_hooks.h"

#include "messages/failure_text.h"
#include "still_shown.h"

namespace kelvo {


QCoro::Task<void> VideoEditPage::addCaptions() {
  // The local copy keeps the transcriber alive across the waits below, even if the hook is
  // replaced meanwhile.
  const std::shared_ptr<ChunkedTranscriber> transcriber = SoundEditHooks::chunkedTranscriber;
  if (captioning_ || !transcriber) co_return;
  auto shown = stillShown(this);
  if (!route_) route_ = Route::of(this);
  auto asking = transcriber->problem();
  const std::optional<QString> problem = co_await std::move(asking);
  // The page may be gone after a wait, so its members are touched only after this check.
  if (!shown) co_return;
  if (problem) {
    message_ = transcriberNotReady(*problem);
    rebuild();
    co_return;
  }
  pausePlayers();
  progress_ = 0;
  captioning_ = true;
  message_.reset();
  rebuild();
  try {
    // Progress can arrive after the page is destroyed; the guarded pointer is null then and the
    // call does nothing.
    QPointer<VideoEditPage> page(this);
    auto writing = transcriber->transcribeTimed(path_, [page](int percent) {
      if (!page) return;
      page->progress_ = percent;
      page->rebuild();
    });
    std::vector<TimedWords> words = co_await std::move(writing);
    if (!shown || !inStack()) co_return;
    if (words.empty()) message_ = QStringLiteral("The transcriber heard no words in this video.");
    else edit_.spoken = std::move(words);
    // Hearing no words leaves earlier captions in place, because only the message is set.
    keepDraft();
  } catch (const std::exception& error) {
    if (shown) message_ = QStringLiteral("Could not write it down: ") + failureText(error);
  }
  if (!shown) co_return;
  captioning_ = false;
  rebuild();
}

void VideoEditPage::dropSpoken() {
  // Cleared before saving, so the kept draft no longer has the captions.
  edit_.spoken.reset();
  keepDraft();
  rebuild();
}

}  // namespace kelvo
