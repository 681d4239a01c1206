/*
 * Holds one video's edit and plays it as a preview. open() starts the player, measures the length,
 * sets the full trim and then lays a kept draft over it; without a trim, playing, trimming and
 * draft saving do nothing. The user's actions change edit_, then keep the draft and rebuild the
 * page, while tick() holds playback inside the trim. Questions are coroutines that may outlive the
 * page, so each one checks that it is still shown before touching members after a wait.
 */
#include "ui/video_edit_page.h"

#include "ui/crop_page.h"
#include "ui/shape_dialog.h"
#include "ui/text_layer.h"

#include "services/camera_media.h"
#include "services/ffmpeg_media_io.h"
#include "services/media_drafts.h"
#include "ui/draft_notice.h"

#include "background.h"
#include "dialogs/text_entry_sheet.h"
#include "engine_binding.h"
#include "navigation/routes.h"
#include "navigator.h"
#include "messages/failure_text.h"
#include "still_shown.h"
#include "worker.h"

#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>

#include <chrono>
#include <cmath>
#include <exception>

namespace kelvo {
namespace {


using std::chrono::microseconds;
using std::chrono::milliseconds;

// Milliseconds are rounded and microseconds cut off: 1.5 ms becomes 2, but 1999 µs becomes 1.
std::int64_t wholeMs(double ms) { return std::llround(ms); }
std::int64_t wholeMs(microseconds time) { return time.count() / 1000; }

}  // namespace

VideoEditPage::VideoEditPage(QString path, QWidget* parent, VideoEditHooks::KeepEdited keep)
    : QWidget(parent), path_(std::move(path)), keep_(std::move(keep)) {
  // Without a playback service player_ stays null; open() then reports that as a failure to open.
  if (auto* videos = service<VideoPlaybackService>()) player_ = videos->open(VideoSourceKind::file, path_);
  build();
  rebuild();
  tellWhenDraftNotKept(this, kVideoEditDraft);
  startLogged(open(), "video edit");
}

VideoEditPage::~VideoEditPage() {
  alive_.reset();
  if (cropPage_) cropPage_->letGo();
  if (player_) {
    // Unsubscribing comes before the pause, so that the pause cannot call tick() on a page being
    // destroyed.
    player_->unsubscribe(subscription_);
    player_->pause();
  }
  songPlayer_.reset();
  // The views go before the player they draw.
  delete body_;
  body_ = nullptr;
  player_.reset();
}

std::int64_t VideoEditPage::videoLength() const { return lengthMs_; }

// The page refuses to close while busy_ is set, as it is while save() makes the result.
QCoro::Task<bool> VideoEditPage::mayClose() { co_return !busy_; }

// Opening ---------------------------------------------------------------

QCoro::Task<void> VideoEditPage::open() {
  auto shown = stillShown(this);
  route_ = Route::of(this);  // none while the constructor runs
  try {
    if (!player_) throw VideoPlaybackError("no video player");
    // The length comes from the media service's one probe, which reads the
    // packets of a file that states none (a recording written live); the
    // player's own figure for such a file is a guess that would cut the
    // end off. Both run at once, and nothing can be saved before both end.
    auto initializing = player_->initialize();
    auto measuring = kelvo::videoLength(path_);
    // A failed start is held back until the measuring has ended too, and only then thrown again,
    // so neither task is left running behind the error.
    std::exception_ptr notOpened;
    try {
      co_await std::move(initializing);
    } catch (...) {
      notOpened = std::current_exception();
    }
    const std::optional<Duration> length = co_await std::move(measuring);
    if (notOpened) std::rethrow_exception(notOpened);
    if (!shown) co_return;
    if (!length || *length <= Duration(0))
      throw CameraMediaException(QStringLiteral("its length could not be read."));
    lengthMs_ = wholeMs(*length);
    player_->useMeasuredLength(*length);
    // The constructor's lookup may have found no route; by now the page can be in one.
    if (!route_) route_ = Route::of(this);
    subscription_ = player_->subscribe([this] { tick(); });
    // From here on the page can be edited. The trim starts as the whole video, so a missing draft
    // needs no further step.
    edit_.trim = TrimRange{0, double(videoLength())};
    rebuild();
    auto loading = loadDraft(videoLength());
    co_await std::move(loading);
  } catch (const std::exception& error) {
    if (shown) message_ = QStringLiteral("Could not open the video: ") + failureText(error);
  }
  if (!shown) co_return;
  // Set after a failure as well, since opening is over either way.
  settled_ = true;
  rebuild();
}

QCoro::Task<void> VideoEditPage::loadDraft(std::int64_t length) {
  auto shown = stillShown(this);
  auto loading = MediaDrafts::instance().load(kVideoEditDraft, path_, unusableVideoDraft);
  const std::optional<Json> draft = co_await std::move(loading);
  if (!draft || !shown) co_return;
  VideoEdit restored = editFromDraft(*draft, length);
  if (restored.song) {
    const QString song = *restored.song;
    // The file check runs on a worker, so a slow disk does not hold up the interface. A song that
    // is gone is dropped with its name, and the rest of the draft is still used.
    auto checking = onWorker([song] { return QFileInfo(song).isFile(); });
    const bool there = co_await std::move(checking);
    if (!there) {
      restored.song.reset();
      restored.songName.clear();
    }
  }
  if (!shown) co_return;
  // The draft replaces the edit as a whole, including the full trim set by open().
  edit_ = std::move(restored);
  rebuild();
}

void VideoEditPage::keepDraft() {
  if (!edit_.trim) return;
  MediaDrafts::instance().save(kVideoEditDraft, path_, draftOf(edit_));
}

// Playback --------------------------------------------------------------

void VideoEditPage::tick() {
  if (!edit_.trim || !player_) return;
  const VideoValue value = player_->value();
  // The media may end before the trim end: the back end ends a file that
  // states no length where it guessed its end. That end is the trim end.
  const bool endReached = value.ended && !ended_;
  // Remembering the last state makes the end count once; otherwise each later tick of an ended
  // video would seek again.
  ended_ = value.ended;
  if (!value.playing && !endReached) return;
  // With a trim of 2000 to 5000, a tick at 5000.4 ms counts as 5000, so both players pause and the
  // video goes back to 2000.
  if (endReached || wholeMs(value.position) >= wholeMs(edit_.trim->end)) {
    player_->pause();
    if (songPlayer_) songPlayer_->pause();
    (void)player_->seekTo(milliseconds(wholeMs(edit_.trim->start)));
  }
  rebuild();
}

void VideoEditPage::pausePlayers() {
  if (player_) player_->pause();
  if (songPlayer_) songPlayer_->pause();
}

void VideoEditPage::playPause() {
  if (!edit_.trim || !player_) return;
  if (player_->value().playing) {
    pausePlayers();
  } else {
    std::int64_t position = wholeMs(player_->value().position);
    // Playback resumes where it stands only inside the trim. With 2000 to 5000, 3200 goes on from
    // there, while 1500 or 5000 starts again at 2000.
    if (position < wholeMs(edit_.trim->start) || position >= wholeMs(edit_.trim->end)) {
      position = wholeMs(edit_.trim->start);
      (void)player_->seekTo(milliseconds(position));
    }
    // The video is silent when muted, or when a song plays and its own sound is not kept.
    player_->setVolume(edit_.mute || (edit_.song && !edit_.keepSound) ? 0 : 1);
    player_->play();
    if (edit_.song) startLogged(playSong(), "video edit");
  }
  rebuild();
}

// Trim and sound --------------------------------------------------------

void VideoEditPage::proposeTrim(TrimRange proposed) {
  if (!edit_.trim || busy_) return;
  // moveTrim may turn a proposal down, and then nothing changes. Otherwise the picture jumps to
  // the place it names, so the user sees the frame at the moved edge.
  const std::optional<TrimMove> move = moveTrim(proposed, builtStart_);
  if (!move) return;
  edit_.trim = move->range;
  if (player_) (void)player_->seekTo(milliseconds(move->seekMs));
  rebuild();
}

// The draft is written once per drag, here, and not for each proposed range.
void VideoEditPage::trimDragEnded() { keepDraft(); }

void VideoEditPage::setMute(bool on) {
  edit_.mute = on;
  keepDraft();
  rebuild();
}

void VideoEditPage::setKeepSound(bool on) {
  edit_.keepSound = on;
  keepDraft();
  rebuild();
}

// Shape and crop --------------------------------------------------------

QCoro::Task<void> VideoEditPage::chooseTurn() { return askAndApplyShape(true); }

QCoro::Task<void> VideoEditPage::chooseMirror() { return askAndApplyShape(false); }

// Both questions run through here, and only the half that was asked about is taken from the
// answer, because "No rotation" and "No mirror" answer with both halves empty.
QCoro::Task<void> VideoEditPage::askAndApplyShape(bool turn) {
  auto shown = stillShown(this);
  if (!player_) co_return;
  pausePlayers();
  auto asking = turn ? askShape(this, player_.get(), QStringLiteral("Rotate the video"), turnCards(edit_.mirror),
                                QStringLiteral("No rotation"))
                     : askShape(this, player_.get(), QStringLiteral("Mirror the video"), mirrorCards(edit_.turns),
                                QStringLiteral("No mirror"));
  const std::optional<ShapeChoice> answer = co_await std::move(asking);
  if (!answer || !shown) co_return;
  if (turn) {
    // The crop was chosen on the picture as turned and mirrored then, so a new turn would make it
    // cover another part. Choosing the same turn again keeps it.
    if (answer->turns != edit_.turns) edit_.crop.reset();
    edit_.turns = answer->turns;
  } else {
    if (answer->mirror != edit_.mirror) edit_.crop.reset();
    edit_.mirror = answer->mirror;
  }
  keepDraft();
  rebuild();
}

QCoro::Task<void> VideoEditPage::chooseCrop() {
  auto shown = stillShown(this);
  if (!player_) co_return;
  pausePlayers();
  auto cropping = CropPage::open(this, player_.get(), turnedAspect(playerAspect(), edit_.turns),
                                 viewShapeOf(edit_.mirror, edit_.turns), edit_.crop);
  // The crop page is looked up before the wait, while it is on top, so that the destructor can
  // reach it if this page goes first.
  if (Navigator* navigator = Navigator::of(this); navigator && navigator->current())
    cropPage_ = qobject_cast<CropPage*>(navigator->current()->content());
  const std::optional<CropResult> result = co_await std::move(cropping);
  if (!result || !shown) co_return;
  edit_.crop = result->rect;
  keepDraft();
  rebuild();
}

// Texts -----------------------------------------------------------------

QCoro::Task<void> VideoEditPage::addText() {
  auto shown = stillShown(this);
  auto asking = askForText(this);
  const std::optional<TextChoice> choice = co_await std::move(asking);
  if (!choice || choice->text().isEmpty() || !shown) co_return;
  // A new text is centred across and lies 30 % down: on a 400 x 800 layer at (200, 240).
  edit_.texts.push_back({*choice, 0.5, 0.3});
  keepDraft();
  rebuild();
}

QCoro::Task<void> VideoEditPage::changeText(int index) {
  auto shown = stillShown(this);
  if (index < 0 || index >= int(edit_.texts.size())) co_return;
  auto asking = askForText(this, edit_.texts[std::size_t(index)].choice);
  const std::optional<TextChoice> choice = co_await std::move(asking);
  // The list may have become shorter while the sheet was open, so the index is checked again.
  // Dismissing changes nothing, while an empty text removes the overlay.
  if (!choice || !shown || index >= int(edit_.texts.size())) co_return;
  if (choice->text().isEmpty()) edit_.texts.erase(edit_.texts.begin() + index);
  else edit_.texts[std::size_t(index)].choice = *choice;
  keepDraft();
  rebuild();
}

void VideoEditPage::moveText(int index, double x, double y, bool dragEnded) {
  if (index < 0 || index >= int(edit_.texts.size())) return;
  edit_.texts[std::size_t(index)].x = std::clamp(x, 0.0, 1.0);
  edit_.texts[std::size_t(index)].y = std::clamp(y, 0.0, 1.0);
  // A drag calls this for each step, but only its end writes the draft.
  if (dragEnded) keepDraft();
  rebuild();
}

std::optional<QByteArray> VideoEditPage::wordsPicture() const {
  // The live layer's size is used when there is one, so lines break in the export as they do in
  // the preview.
  QSizeF size = textLayer_ ? QSizeF(textLayer_->size()) : QSizeF();
  if (size.width() < 2 || size.height() < 2) {
    // Off screen: the result's shape at the export size.
    const double aspect = shownAspect(playerAspect(), edit_.turns, edit_.crop);
    // The longer side is 1920: an aspect of 16:9 gives 1920 x 1080 and 9:16 gives 1080 x 1920.
    size = aspect >= 1 ? QSizeF(1920, 1920 / aspect) : QSizeF(1920 * aspect, 1920);
  }
  return kelvo::wordsPicture(edit_.texts, size);
}

bool VideoEditPage::inStack() { return route_ && route_->isActive(); }

bool VideoEditPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) placePicture();
  if (watched == this && event->type() == QEvent::Resize && edit_.trim) rebuild();
  if (watched == box_ && event->type() == QEvent::MouseButtonRelease && !busy_) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A release outside the box, after the pointer was dragged off, is consumed without playing or
    // pausing.
    if (box_->rect().contains(mouse->position().toPoint())) playPause();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QCoro::Task<std::optional<QString>> editVideo(QWidget* context, QString path, VideoEditHooks::KeepEdited keep) {
  Navigator* navigator = context ? Navigator::of(context) : nullptr;
  // Without a navigator no page can be shown, and the answer is the same as for a page closed
  // without a result.
  if (!navigator) co_return std::nullopt;
  auto pushing = navigator->pushFor<QString>(
      std::make_unique<PageRoute>([path, keep] { return new VideoEditPage(path, nullptr, keep); }));
  co_return co_await std::move(pushing);
}

}  // namespace kelvo
