/*
 * Builds the card of one taken item: header, picture or player, busy line, action tiles and, for
 * anything but a photo, the words. The constructor puts these together and listens to
 * TakenItems::changed, on which refreshBusy makes the tiles anew and refreshWords swaps the words
 * area between progress and editors when needed. Typing goes straight to TakenItems, which holds
 * the edited texts, while the card keeps its own copy of the item. takeWords replaces that copy
 * with a newer state, so the open editors can stay.
 */
#include "ui/taken_card.h"

#include "text/plain_label.h"
#include "ui/audio_preview.h"
#include "ui/card_video.h"
#include "ui/pinch_to_size.h"
#include "ui/small_action.h"
#include "ui/tap_watch.h"
#include "ui/taken_items.h"
#include "ui/tinted_box.h"
#include "ui/wrap_row.h"

#include "services/camera_browse.h"
#include "services/camera_settings.h"
#include "ui/roll_picture.h"
#include "ui/size_tag.h"

#include "background.h"
#include "cards/section_card.h"
#include "controls/control.h"
#include "engine_binding.h"
#include "kelvo/share/share_service.h"
#include "paint/glyphs.h"
#include "messages/failure_text.h"
#include "still_shown.h"
#include "theme_controller.h"
#include "ui/video_times.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace kelvo {
namespace {

QString kindGlyph(CameraKind kind) {
  switch (kind) {
    case CameraKind::video: return QStringLiteral("videocam");
    case CameraKind::audio: return QStringLiteral("mic");
    // Photo shares the return after the switch. With no default case, a compiler can still warn
    // when a new kind is not handled.
    case CameraKind::photo: break;
  }
  return QStringLiteral("photo_camera");
}

QString kindWord(CameraKind kind) {
  switch (kind) {
    case CameraKind::video: return QStringLiteral("Video");
    case CameraKind::audio: return QStringLiteral("Recording");
    case CameraKind::photo: break;
  }
  return QStringLiteral("Photo");
}

// Calls `onPlaced` after the watched widget was moved or resized.
class PlaceFilter final : public QObject {
 public:
  PlaceFilter(QObject* parent, std::function<void()> onPlaced) : QObject(parent), onPlaced_(std::move(onPlaced)) {}
  // Returning false lets the watched widget handle the event as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) onPlaced_();
    return false;
  }

 private:
  std::function<void()> onPlaced_;
};

// Hands the transcript to the system share service as text; a failure is
// said.
QCoro::Task<void> shareTranscript(TakenItems* taken, QString text) {
  // Taken before the wait and tested after it, as the screen may go while the share is open. The
  // text is a by-value parameter, so it lives as long as the coroutine.
  auto shown = stillShown(taken);
  try {
    ShareService* service = kelvo::service<ShareService>();
    // Thrown inside the try, so a missing service is told to the user the same way as a failed
    // share.
    if (!service) throw SentenceError(QStringLiteral("Nothing on this system can share texts."));
    auto sharing = service->shareText(text);
    co_await std::move(sharing);
  } catch (const std::exception& error) {
    if (shown) taken->say(QStringLiteral("Could not share it: ") + failureText(error));
  }
}

}  // namespace

QString TakenCard::takenText(const QDateTime& taken) {
  // A fixed locale keeps names and order the same whatever the system's language, as in "Tue, Mar
  // 5, 2:07 PM".
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  return us.toString(taken.date(), QStringLiteral("ddd, MMM d")) + QStringLiteral(", ") +
         us.toString(taken.time(), QStringLiteral("h:mm AP"));
}

QString TakenCard::headerText(const CameraItem& item) {
  return kindWord(item.kind()) + QStringLiteral(" · ") + takenText(item.takenAt());
}

int TakenCard::videoFitHeight(int windowHeight) {
  // A window 1000 high gives 744, while one of 400 would give 144 and is raised to 240. The inner
  // max keeps the upper bound from falling below the lower one in windows under 240, which
  // std::clamp does not allow.
  return std::clamp(windowHeight - 56 - 200, 240, std::max(240, windowHeight));
}

int TakenCard::videoFitHeight(const QWidget* shownIn) {
  const QWidget* window = shownIn ? shownIn->window() : nullptr;
  // A window not yet shown may not have its final height, so the screen's free height stands in
  // for it, and without a screen 720, which gives 464.
  if (window && window->isVisible()) return videoFitHeight(window->height());
  const QScreen* screen = shownIn && shownIn->screen() ? shownIn->screen() : QGuiApplication::primaryScreen();
  return videoFitHeight(screen ? screen->availableGeometry().height() : 720);
}

TakenCard::TakenCard(TakenItems& taken, CameraItem item, QWidget* parent)
    : QWidget(parent), taken_(taken), item_(std::move(item)) {
  setObjectName(QStringLiteral("TakenCard"));
  const auto& theme = themeOf(this);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* glyph = plainLabel(kindGlyph(item_.kind()));
  styleGlyph(glyph, 18, &ColorScheme::primary);
  header->addWidget(glyph);
  auto* title = plainLabel(headerText(item_));
  title->setObjectName(QStringLiteral("TakenCardHeader"));
  title->setWordWrap(true);  // a narrow window breaks it, never widens the card
  styleLabel(title, theme.text.labelLarge, &ColorScheme::onSurface);
  header->addWidget(title, 1);
  if (taken_.settings().isHidden(CameraEntry::idOf(item_))) {
    auto* hidden = plainLabel(QStringLiteral("visibility_off"));
    hidden->setAccessibleName(QStringLiteral("Hidden"));
    styleGlyph(hidden, 18, &ColorScheme::onSurfaceVariant);
    header->addWidget(hidden);
  }
  column->addLayout(header);

  picture_ = makePicture();
  column->addWidget(picture_);

  progress_ = new QProgressBar;
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  column->addWidget(progress_);

  actions_ = new WrapRow(6);
  column->addWidget(actions_);
  // Fills the row for the first time. It must come after the row is in the column, because
  // refreshBusy finds the layout through the row's parent and replaces the row there.
  refreshBusy();
  if (item_.kind() != CameraKind::photo) {
    wordsHolder_ = new QWidget;
    auto* holderLayout = new QVBoxLayout(wordsHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(wordsHolder_);
    refreshWords();
    // Connected only when wordsHolder_ exists, since refreshWords uses it unchecked; for a photo
    // it stays null.
    connect(&taken_, &TakenItems::changed, this, &TakenCard::refreshWords);
  }
  connect(&taken_, &TakenItems::changed, this, &TakenCard::refreshBusy);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new SectionCard(body, QMargins(12, 12, 12, 12)));
}

QWidget* TakenCard::makePicture() {
  const CameraEntry entry = CameraEntry::roll(item_);
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("TakenPicture"));
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  if (item_.kind() == CameraKind::video) {
    // The window it is shown in, less the bar and the card around the video.
    const QString path = item_.path();
    layout->addWidget(new PinchToSize([path](double zoom, int width, QWidget* current) -> QWidget* {
      // Reuses the video it is handed, so a new zoom or width refits the same CardVideo instead of
      // making another.
      auto* video = qobject_cast<CardVideo*>(current);
      if (!video) video = new CardVideo(path, [](const QWidget* shownIn) { return videoFitHeight(shownIn); });
      video->fit(width, zoom);
      return video;
    }));
  } else if (item_.kind() == CameraKind::audio) {
    layout->addWidget(new AudioPreview(item_.path()));
  } else {
    auto* picture = new RollPicture(item_.path(), item_.kind(), QSize(640, 320), RollPicture::Fit::contain, 12);
    layout->addWidget(picture);
    picture->setCursor(Qt::PointingHandCursor);
    TakenItems* taken = &taken_;
    // The tap holds its own copy of the item and a pointer to the taken items, so it does not
    // depend on the card.
    const CameraItem item = item_;
    // The pager from the home screen; inside the pager, the viewer.
    TapWatch::watch(picture, [taken, item] {
      if (taken->pagerOpen()) {
        startLogged(taken->fullScreen(item, true), "camera");
      } else {
        startLogged(taken->openEntry(CameraEntry::roll(item)), "camera");
      }
    });
  }
  // A child of the holder but not in its layout, so it floats over the picture and has to be moved
  // by hand. For audio it stays at (4, 4).
  auto* tag = new SizeTag(entry, holder);
  tag->move(4, 4);
  tag->raise();
  // Over the top left corner of the picture as it is drawn.
  if (auto* picture = holder->findChild<RollPicture*>()) {
    auto place = [tag, picture] {
      // The picture is fitted whole inside its widget and may leave margins, so the tag follows
      // the drawn part: a picture drawn from (100, 0) in a widget at (0, 0) puts it at (104, 4).
      tag->move(picture->mapToParent(picture->shownRect().topLeft().toPoint()) + QPoint(4, 4));
    };
    connect(picture, &RollPicture::loaded, tag, place);
    // The filter is the tag's child and goes with it, so place is not called with a tag that is
    // gone.
    picture->installEventFilter(new PlaceFilter(tag, place));
  } else if (auto* video = holder->findChild<CardVideo*>()) {
    // The player's picture starts at its top left, centred in the card.
    auto place = [tag, video, holder] { tag->move(video->mapTo(holder, QPoint(0, 0)) + QPoint(4, 4)); };
    // mapTo climbs through all parents up to the holder, as the video sits inside the PinchToSize
    // and not directly in the holder.
    video->installEventFilter(new PlaceFilter(tag, place));
    place();
  }
  return holder;
}

// Takes over a newer state of the same item if nothing but its words' content differs, and
// otherwise returns false with the card unchanged. The editors are not refilled.
bool TakenCard::takeWords(const CameraItem& item) {
  // Emptying the words on both sides compares all the rest of the item.
  if (item.path() != item_.path() || item.withWords({}) != item_.withWords({})) return false;
  // Each editor stands for the span at its index, so a changed number of spans cannot be taken
  // over.
  if (item.words().size() != item_.words().size()) return false;
  item_ = item;
  refreshBusy();  // the tiles act on the new state
  return true;
}

void TakenCard::refreshWords() {
  const bool transcribing = taken_.transcribing() && taken_.transcribingPath() == item_.path();
  // The changed signal also comes when this item's words area need not switch. Leaving early keeps
  // the editors with their cursor and focus. wordsShown_ lets the first call through, when
  // showsProgress_ says nothing yet.
  if (wordsShown_ && transcribing == showsProgress_) return;
  wordsShown_ = true;
  showsProgress_ = transcribing;
  QLayout* layout = wordsHolder_->layout();
  // takeAt hands over the layout item but not its widget, so both are deleted.
  while (QLayoutItem* old = layout->takeAt(0)) {
    delete old->widget();
    delete old;
  }
  // The editors went with their box above, so these pointers must not be kept.
  wordEditors_.clear();
  if (transcribing) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = plainLabel();
    text->setObjectName(QStringLiteral("TranscriptionProgress"));
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    // Below 1 percent the bar runs without an amount; at 42 it is set to 42 of 100 and the text
    // ends in "42%".
    auto show = [text, bar](int percent) {
      text->setText(percent < 1 ? QStringLiteral("The transcriber is writing it down…")
                                : QStringLiteral("The transcriber is writing it down… %1%").arg(percent));
      if (percent < 1) {
        bar->setRange(0, 0);
      } else {
        bar->setRange(0, 100);
        bar->setValue(percent);
      }
    };
    // Shows where the work stands now, since the signal only brings later changes. With box as the
    // connection's context, it ends before text and bar could be used after their deletion.
    show(taken_.progress());
    connect(&taken_, &TakenItems::progressChanged, box, show);
    column->addWidget(text);
    column->addWidget(bar);
    layout->addWidget(box);
  } else if (!item_.words().empty()) {
    layout->addWidget(makeWords());
  }
}

QWidget* TakenCard::makeWords() {
  const auto& theme = themeOf(this);
  auto* box = tintedBox(QStringLiteral("TranscriptBox"), &ColorScheme::surfaceContainerHigh);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  auto* title = plainLabel(QStringLiteral("Transcript"));
  styleLabel(title, theme.text.titleSmall, &ColorScheme::onSurface);
  column->addWidget(title);
  auto* hint = plainLabel(item_.kind() == CameraKind::video
                              ? QStringLiteral("Tap the words to correct them; the captions use them as they are here.")
                              : QStringLiteral("Tap the words to correct them."));
  hint->setWordWrap(true);
  styleLabel(hint, theme.text.bodySmall, &ColorScheme::onSurfaceVariant);
  column->addWidget(hint);
  // The texts come from the taken items and not from the spans, so corrections not yet saved
  // return when the editors are built again. The spans give only the times.
  const std::vector<QString>& texts = taken_.editorsOf(item_);
  const std::vector<TimedWords>& spans = item_.words();
  // Texts kept from earlier can differ in number from the item's spans, so the loop stops at the
  // shorter list.
  for (std::size_t i = 0; i < texts.size() && i < spans.size(); ++i) {
    auto* row = new QHBoxLayout;
    auto* at = plainLabel(videoClock(std::chrono::duration_cast<std::chrono::microseconds>(spans[i].start())));
    TextStyle small = theme.text.labelSmall;
    styleLabel(at, small, &ColorScheme::onSurfaceVariant);
    at->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(at);
    // Filled before textChanged is connected, so the first text does not count as an edit.
    auto* editor = new QPlainTextEdit(texts[i]);
    editor->setObjectName(QStringLiteral("WordEditor"));
    editor->setFrameShape(QFrame::NoFrame);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Room for two lines and 8 more, at least 28: a line spacing of 17 gives 42. Longer text
    // scrolls inside.
    editor->setFixedHeight(std::max(28, editor->fontMetrics().lineSpacing() * 2 + 8));
    TakenItems* taken = &taken_;
    const int index = int(i);
    // Through the taken items' context: an editor going with its card after
    // them reports nothing.
    connect(editor, &QPlainTextEdit::textChanged, taken,
            [this, taken, editor, index] { taken->edited(item_, index, editor->toPlainText()); });
    row->addWidget(editor, 1);
    column->addLayout(row);
    wordEditors_.push_back(editor);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* copy = new QPushButton(QStringLiteral("Copy"));
  setGlyphIcon(copy, QStringLiteral("content_copy"), &ColorScheme::primary, 18);
  copy->setObjectName(QStringLiteral("CopyTranscript"));
  copy->setFlat(true);
  TakenItems* taken = &taken_;
  connect(copy, &QPushButton::clicked, this, [this, taken] {
    // Read at the click, so the copy has the words as they stand in the editors, saved or not.
    QGuiApplication::clipboard()->setText(taken->transcriptOf(item_));
    taken->say(QStringLiteral("Transcript copied."));
  });
  buttons->addWidget(copy);
  auto* share = new QPushButton(QStringLiteral("Share text"));
  setGlyphIcon(share, QStringLiteral("share"), &ColorScheme::primary, 18);
  share->setObjectName(QStringLiteral("ShareTranscript"));
  share->setFlat(true);
  connect(share, &QPushButton::clicked, this, [this, taken] {
    startLogged(shareTranscript(taken, taken->transcriptOf(item_)), "camera");
  });
  buttons->addWidget(share);
  column->addLayout(buttons);
  return box;
}

void TakenCard::fillActions() {
  // While busy each tile gets an empty handler, which makes SmallAction disable and dim it. The
  // same actions stay in view, and the next refreshBusy gives them their handlers back.
  const bool busy = taken_.busy();
  for (const ItemAction& action : taken_.itemActions(CameraEntry::roll(item_)))
    actions_->add(new SmallAction(action.icon, action.label, busy ? std::function<void()>() : action.onTap,
                                  action.destructive));
}

void TakenCard::refreshBusy() {
  progress_->setVisible(taken_.busy());
  // A new set of tiles, enabled or not by the busy flag.
  auto* fresh = new WrapRow(6);
  // The cast relies on the row's parent being the constructor's body widget, whose layout is a
  // QVBoxLayout. Replacing in place keeps the row between the busy line and the words.
  static_cast<QVBoxLayout*>(actions_->parentWidget()->layout())->replaceWidget(actions_, fresh);
  // Deleted later because a tap on one of the old tiles can itself change the busy state and lead
  // here, while that tile is still handling its click.
  actions_->deleteLater();
  actions_ = fresh;
  // Must follow the assignment above, as it adds its tiles to actions_, which has to be the new,
  // empty row.
  fillActions();
}

}  // namespace kelvo
