// The simple video editor's screen: the app bar, the preview with its play
// mark and text layer, the panel of tools, updated from the page's state by
// rebuild().
#include "ui/video_edit_page.h"

#include "ui/shape_dialog.h"
#include "ui/text_layer.h"
#include "ui/tool_tile.h"
#include "ui/trim_slider.h"

#include "services/sound_editor_hooks.h"
#include "ui/video_scrubber.h"

#include "background.h"
#include "controls/busy_dot.h"
#include "controls/control.h"
#include "icon_button.h"
#include "kit_style.h"
#include "navigation/app_bar.h"
#include "switch_button.h"
#include "text/elided_label.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

// The shape used when no usable aspect is known: playerAspect() falls back to it without a player
// or with an aspect of 0, and placePicture() does so when the aspect after turn and crop is not
// above 0.
constexpr double kWide = 16.0 / 9.0;
// The part of the window's height that the tool panel may take at most; rebuild() turns it into
// pixels.
constexpr double kPanelShare = 0.45;

// The round play mark over a paused preview: a dark translucent circle of
// radius 28 with a white play symbol.
class PlayMark final : public QWidget {
 public:
  // The tap goes out through a callback, as the class has no Q_OBJECT and so no signals of its
  // own.
  explicit PlayMark(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setFixedSize(56, 56);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Play"));
  }

 protected:
  // The circle fills the fixed 56 by 56 widget exactly, so its centre and radius have to change
  // together with setFixedSize. The text drawn is a symbol's name set in the icon font, not a word
  // to read or translate.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 138));
    painter.drawEllipse(QPointF(28, 28), 28, 28);
    painter.setPen(Qt::white);
    painter.setFont(iconFont(36));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("play_arrow"));
  }
  // A tap counts on release and only inside the mark, so sliding off before letting go cancels it.
  // The test of onTap_ matters because calling an empty std::function throws.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// Mirror::none leaves the switch for the plain tool name. There is no default case, so a compiler
// that checks enum switches can point out an enumerator added later.
QString mirrorLabel(Mirror mirror) {
  switch (mirror) {
    case Mirror::selfie: return QStringLiteral("Mirror: Selfie");
    case Mirror::vertical: return QStringLiteral("Mirror: Vertical");
    case Mirror::none: break;
  }
  return QStringLiteral("Mirror");
}

// Turns are clockwise quarters, so 3 (270° clockwise) reads as one turn to the left. 0, and a
// number outside 1..3, gives the plain tool name.
QString rotateLabel(int turns) {
  switch (turns) {
    case 1: return QStringLiteral("Rotate: Right");
    case 2: return QStringLiteral("Rotate: 180°");
    case 3: return QStringLiteral("Rotate: Left");
    default: break;
  }
  return QStringLiteral("Rotate");
}

// Puts the parts side by side in a new widget. Adding them to its layout makes them children of
// the row, whatever parent they were made with, so hiding the row hides them all. The part at
// index `stretchAt` takes the spare width; with -1 no index matches and no part is favoured.
QWidget* rowOf(std::vector<QWidget*> parts, QWidget* parent, int stretchAt = -1) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  for (int i = 0; i < int(parts.size()); ++i) layout->addWidget(parts[std::size_t(i)], i == stretchAt ? 1 : 0);
  return row;
}

QLabel* glyphLabel(const QString& glyph, QWidget* parent) {
  auto* label = new QLabel(glyph, parent);
  styleGlyph(label, 24, &ColorScheme::onSurfaceVariant);
  return label;
}

}  // namespace

// The aspect of the video as the player reports it, before the edit's turns and crop;
// placePicture() applies those through shownAspect().
double VideoEditPage::playerAspect() const {
  const double aspect = player_ ? player_->value().aspectRatio : 0;
  return aspect > 0 ? aspect : kWide;
}

// Makes the widgets once, without state: rebuild() fills and shows them, so it has to follow. The
// player must exist before this runs if there is to be a picture, since the view and the scrubber
// are made here only when player_ is set and rebuild() doesn't add them.
void VideoEditPage::build() {
  const ThemeData& theme = themeOf(this);
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* done = new QPushButton(QStringLiteral("Done"));
  setButtonCompact(done, true);
  done_ = done;
  // A click handler cannot await a coroutine, so the task is handed to startLogged; the other
  // tools that start a coroutine do the same.
  connect(done, &QPushButton::clicked, this, [this] { startLogged(save(), "video edit"); });
  column->addWidget(new KelvoAppBar({.title = QStringLiteral("Edit video"), .actions = {done}}, this));

  // The loading part and the body share the space under the app bar with equal stretch. rebuild()
  // shows exactly one of them, depending on whether the trim is known.
  loading_ = new QWidget(this);
  auto* loadingColumn = new QVBoxLayout(loading_);
  spinner_ = new KelvoBusyDot(36, &ColorScheme::primary, loading_);
  centre_ = new QLabel(loading_);
  centre_->setWordWrap(true);
  centre_->setAlignment(Qt::AlignCenter);
  styleLabel(centre_, theme.text.bodyMedium, &ColorScheme::onSurface);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(spinner_, 0, Qt::AlignCenter);
  loadingColumn->addWidget(centre_);
  loadingColumn->addStretch(1);
  column->addWidget(loading_, 1);

  body_ = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(4);
  area_ = new QWidget(body_);
  // The page's one eventFilter() receives the events of area_, box_ and, from the end of build(),
  // the page itself; its `watched` argument tells which.
  area_->installEventFilter(this);
  area_->setMinimumHeight(120);
  // box_ and what lies in it belong to no layout. placePicture() gives them their geometry,
  // because the box has to keep the video's aspect inside whatever room area_ gets.
  box_ = new QWidget(area_);
  box_->installEventFilter(this);
  box_->setCursor(Qt::PointingHandCursor);
  if (player_) {
    view_ = player_->createView(box_);
    // Mouse events pass through the picture to box_, where the event filter can see them.
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  playMark_ = new PlayMark([this] { playPause(); }, box_);
  // Moves are reported with dragEnded false. At the end of a drag the draft is kept here, provided
  // the index still names an overlay, as the list may have become shorter meanwhile.
  textLayer_ = new TextLayer({.onTap = [this](int index) { startLogged(changeText(index), "video edit"); },
                              .onMove = [this](int index, double x, double y) { moveText(index, x, y, false); },
                              .onDragEnd =
                                  [this](int index) {
                                    if (index < int(edit_.texts.size())) keepDraft();
                                  }},
                             box_);
  bodyColumn->addWidget(area_, 1);
  if (player_) {
    scrubber_ = new VideoScrubber(player_.get(), true, true, body_);
    bodyColumn->addWidget(scrubber_);
  }
  busyBar_ = new QProgressBar(body_);
  // A range of 0 to 0 makes QProgressBar a moving busy indicator, for work whose progress isn't
  // known.
  busyBar_->setRange(0, 0);
  busyBar_->setTextVisible(false);
  busyBar_->setFixedHeight(4);
  bodyColumn->addWidget(busyBar_);
  messageLabel_ = new QLabel(body_);
  messageLabel_->setWordWrap(true);
  messageLabel_->setContentsMargins(16, 4, 16, 4);
  styleLabel(messageLabel_, theme.text.bodyMedium, &ColorScheme::error);
  bodyColumn->addWidget(messageLabel_);

  panelScroll_ = new QScrollArea(body_);
  panelScroll_->setWidgetResizable(true);
  panelScroll_->setFrameShape(QFrame::NoFrame);
  auto* panel = new QWidget(panelScroll_);
  buildPanel(panel);
  panelScroll_->setWidget(panel);
  // Added without stretch while area_ has stretch 1, so the picture takes the spare height.
  // rebuild() caps the panel, and what doesn't fit scrolls.
  bodyColumn->addWidget(panelScroll_);
  column->addWidget(body_, 1);
  installEventFilter(this);
}

void VideoEditPage::buildPanel(QWidget* panel) {
  const ThemeData& theme = themeOf(this);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(8);

  auto* trimTitle = new QLabel(QStringLiteral("Trim"), panel);
  styleLabel(trimTitle, theme.text.titleSmall, &ColorScheme::onSurface);
  trimTimes_ = new QLabel(panel);
  styleLabel(trimTimes_, theme.text.bodyMedium, &ColorScheme::onSurfaceVariant);
  // The empty widget in the middle takes the spare width and so pushes the times to the right
  // edge.
  auto* trimRow = rowOf({trimTitle, new QWidget(panel), trimTimes_}, panel, 1);
  column->addWidget(trimRow);
  // The slider only proposes ranges to proposeTrim(). The range that holds is the one in
  // edit_.trim, which rebuild() hands back through setRange().
  trimSlider_ = new TrimSlider({.label = [](double ms) { return trimTimeText(ms); },
                                .onChanged = [this](TrimRange proposed) { proposeTrim(proposed); },
                                .onDragEnd = [this] { trimDragEnded(); }},
                               panel);
  column->addWidget(trimSlider_);

  addText_ = new ToolTile(QStringLiteral("text_fields"), QStringLiteral("Add text"), panel);
  connect(addText_, &QAbstractButton::clicked, this, [this] { startLogged(addText(), "video edit"); });
  song_ = new ToolTile(QStringLiteral("music_note"), QStringLiteral("Add a song"), panel);
  connect(song_, &QAbstractButton::clicked, this, [this] { startLogged(pickSong(), "video edit"); });
  std::vector<ToolTile*> first{addText_, song_};
  // Whether captions can be offered is decided once, here. Without a transcriber captions_ stays
  // null, which is why firstRow() and rebuild() test it; a hook set later adds no tile.
  if (SoundEditHooks::chunkedTranscriber) {
    captions_ = new ToolTile(QStringLiteral("closed_caption_off"), QStringLiteral("Add captions"), panel);
    connect(captions_, &QAbstractButton::clicked, this, [this] { startLogged(addCaptions(), "video edit"); });
    first.push_back(captions_);
  }
  column->addLayout(toolRow(first));
  mirror_ = new ToolTile(QStringLiteral("flip"), QStringLiteral("Mirror"), panel);
  connect(mirror_, &QAbstractButton::clicked, this, [this] { startLogged(chooseMirror(), "video edit"); });
  rotate_ = new ToolTile(QStringLiteral("rotate_right"), QStringLiteral("Rotate"), panel);
  connect(rotate_, &QAbstractButton::clicked, this, [this] { startLogged(chooseTurn(), "video edit"); });
  crop_ = new ToolTile(QStringLiteral("crop"), QStringLiteral("Crop"), panel);
  connect(crop_, &QAbstractButton::clicked, this, [this] { startLogged(chooseCrop(), "video edit"); });
  column->addLayout(toolRow({mirror_, rotate_, crop_}));

  spokenLabel_ = new QLabel(panel);
  spokenLabel_->setWordWrap(true);
  styleLabel(spokenLabel_, theme.text.bodyMedium, &ColorScheme::onSurface);
  noCaptions_ = new IconButton(QStringLiteral("close"), QStringLiteral("No captions"), panel);
  connect(noCaptions_, &QAbstractButton::clicked, this, [this] { dropSpoken(); });
  spokenRow_ = rowOf({glyphLabel(QStringLiteral("closed_caption"), panel), spokenLabel_, noCaptions_}, panel, 1);
  column->addWidget(spokenRow_);
  progressRow_ = new QWidget(panel);
  auto* progressColumn = new QVBoxLayout(progressRow_);
  progressColumn->setContentsMargins(0, 0, 0, 0);
  progressLabel_ = new QLabel(progressRow_);
  styleLabel(progressLabel_, theme.text.bodyMedium, &ColorScheme::onSurface);
  progressBar_ = new QProgressBar(progressRow_);
  progressBar_->setTextVisible(false);
  progressBar_->setFixedHeight(4);
  progressColumn->addWidget(progressLabel_);
  progressColumn->addWidget(progressBar_);
  column->addWidget(progressRow_);

  textHint_ = new QLabel(QStringLiteral("Drag the words to move them; tap them to change or remove them."), panel);
  textHint_->setWordWrap(true);
  styleLabel(textHint_, theme.text.bodySmall, &ColorScheme::onSurfaceVariant);
  column->addWidget(textHint_);

  songTile_ = new QWidget(panel);
  auto* songText = new QWidget(songTile_);
  auto* songLines = new QVBoxLayout(songText);
  songLines->setContentsMargins(0, 0, 0, 0);
  songLines->setSpacing(0);
  songName_ = new ElidedLabel(QString(), songText);
  styleLabel(songName_, theme.text.bodyLarge, &ColorScheme::onSurface);
  auto* songNote = new QLabel(QStringLiteral("Plays from its start, cut where the video ends"), songText);
  styleLabel(songNote, theme.text.bodySmall, &ColorScheme::onSurfaceVariant);
  songLines->addWidget(songName_);
  songLines->addWidget(songNote);
  removeSong_ = new IconButton(QStringLiteral("close"), QStringLiteral("Remove the song"), songTile_);
  connect(removeSong_, &QAbstractButton::clicked, this, [this] { removeSong(); });
  auto* songLayout = new QHBoxLayout(songTile_);
  songLayout->setContentsMargins(0, 0, 0, 0);
  songLayout->setSpacing(12);
  songLayout->addWidget(glyphLabel(QStringLiteral("music_note"), songTile_));
  songLayout->addWidget(songText, 1);
  songLayout->addWidget(removeSong_);
  column->addWidget(songTile_);

  volume_ = new QSlider(Qt::Horizontal, panel);
  // Whole per cents for a volume of 0.1 to 1.0, so the slider can't silence the song; removing it
  // is the close button's work.
  volume_->setRange(10, 100);
  volume_->setAccessibleName(QStringLiteral("Song volume"));
  // sliderMoved comes while the handle is dragged and is passed on as an unfinished change;
  // sliderReleased then reports the final value with dragEnded true.
  connect(volume_, &QSlider::sliderMoved, this, [this](int value) { setSongVolume(value / 100.0, false); });
  connect(volume_, &QSlider::sliderReleased, this, [this] { setSongVolume(volume_->value() / 100.0, true); });
  connect(volume_, &QSlider::actionTriggered, this, [this](int action) {
    // Clicks and keys beside the handle move it without a drag.
    if (action != QAbstractSlider::SliderMove)
      QMetaObject::invokeMethod(this, [this] { setSongVolume(volume_->value() / 100.0, true); }, Qt::QueuedConnection);
  });
  volumeRow_ = rowOf({glyphLabel(QStringLiteral("volume_up"), panel), volume_}, panel, 1);
  column->addWidget(volumeRow_);

  auto* keepTitle = new QLabel(QStringLiteral("Keep the video's own sound under the song"), panel);
  keepTitle->setWordWrap(true);
  styleLabel(keepTitle, theme.text.bodyLarge, &ColorScheme::onSurface);
  keepSwitch_ = new Switch(panel);
  // clicked comes from the user's clicks and not from setChecked(), so rebuild() can set the
  // switches without calling setKeepSound() or setMute() again.
  connect(keepSwitch_, &QAbstractButton::clicked, this, [this](bool on) { setKeepSound(on); });
  keepRow_ = rowOf({keepTitle, keepSwitch_}, panel, 0);
  column->addWidget(keepRow_);

  muteTitle_ = new QLabel(panel);
  muteTitle_->setWordWrap(true);
  styleLabel(muteTitle_, theme.text.bodyLarge, &ColorScheme::onSurface);
  muteSwitch_ = new Switch(panel);
  connect(muteSwitch_, &QAbstractButton::clicked, this, [this](bool on) { setMute(on); });
  column->addWidget(rowOf({muteTitle_, muteSwitch_}, panel, 0));
  column->addStretch(1);
}

std::vector<ToolTile*> VideoEditPage::firstRow() const {
  std::vector<ToolTile*> tiles{addText_, song_};
  if (captions_) tiles.push_back(captions_);
  return tiles;
}

std::vector<ToolTile*> VideoEditPage::secondRow() const { return {mirror_, rotate_, crop_}; }

// Copies the page's state to the controls and can be called again after each change. It needs
// build() to have run: apart from view_ and captions_, the widgets are used without a null test.
void VideoEditPage::rebuild() {
  const bool open = edit_.trim.has_value();
  done_->setEnabled(open && !busy_ && !captioning_);
  loading_->setVisible(!open);
  // Before the video is open there are two cases: without a message the spinner turns, and with
  // one (opening failed) the centred text takes its place.
  spinner_->setVisible(!open && !message_);
  centre_->setVisible(!open && message_);
  centre_->setText(message_.value_or(QString()));
  body_->setVisible(open);
  // Everything below needs a trim. Returning here keeps the dereference of edit_.trim valid.
  if (!open) return;

  const TrimRange trim = *edit_.trim;
  // Remembers the start the slider now shows. moveTrim() compares a proposal with such a start to
  // tell which thumb moved: with 2000 built, a proposal of 2000 to 7000 seeks to the end, 7000,
  // while 2500 to 8000 seeks to the start, 2500.
  builtStart_ = trim.start;
  const bool playing = player_ && player_->value().playing;
  playMark_->setVisible(!playing);
  // view_ is made only from an existing player_, so testing view_ stands for both.
  if (view_) player_->setViewShape(view_, viewShapeOf(edit_.mirror, edit_.turns, edit_.crop));
  textLayer_->setTexts(edit_.texts);
  textLayer_->setActive(!busy_);
  placePicture();
  busyBar_->setVisible(busy_);
  messageLabel_->setVisible(message_.has_value());
  messageLabel_->setText(message_.value_or(QString()));

  trimTimes_->setText(trimTimeText(trim.start) + QStringLiteral(" – ") + trimTimeText(trim.end));
  trimSlider_->setRange(double(videoLength()), trim);
  song_->setLook(QStringLiteral("music_note"), edit_.song ? QStringLiteral("Change song") : QStringLiteral("Add a song"));
  if (captions_) {
    captions_->setLook(edit_.spoken ? QStringLiteral("closed_caption") : QStringLiteral("closed_caption_off"),
                       edit_.spoken ? QStringLiteral("Captions added") : QStringLiteral("Add captions"));
    // This tile is also off while captions are being written and once there are some, so it is
    // missing from the shared list below. The close button in the captions row drops them, after
    // which the tile can be used again.
    captions_->setEnabled(!edit_.spoken && !busy_ && !captioning_);
  }
  mirror_->setLook(QStringLiteral("flip"), mirrorLabel(edit_.mirror));
  rotate_->setLook(QStringLiteral("rotate_right"), rotateLabel(edit_.turns));
  crop_->setLook(QStringLiteral("crop"), edit_.crop ? QStringLiteral("Crop: change") : QStringLiteral("Crop"));
  // The element type is spelled out because the pointers have different classes and no common type
  // could be deduced. These controls are off only while "Done" works and stay usable while
  // captions are being written.
  for (QWidget* control : std::initializer_list<QWidget*>{trimSlider_, addText_, song_, mirror_, rotate_, crop_,
                                                          removeSong_, volume_, keepSwitch_, muteSwitch_})
    control->setEnabled(!busy_);

  spokenRow_->setVisible(edit_.spoken.has_value());
  if (edit_.spoken) {
    const auto count = edit_.spoken->size();
    spokenLabel_->setText(QStringLiteral("Captions go on when you tap Done (%1 %2).")
                              .arg(count)
                              .arg(count == 1 ? QStringLiteral("line") : QStringLiteral("lines")));
  }
  noCaptions_->setEnabled(!busy_);
  progressRow_->setVisible(captioning_);
  // Below 1 per cent the bar is a busy indicator; from 1 on it shows a value. The range has to be
  // set back to 0..100 before the value, and the value is held to 100 because QProgressBar ignores
  // one outside its range.
  if (progress_ < 1) {
    progressLabel_->setText(QStringLiteral("Writing down what is said…"));
    progressBar_->setRange(0, 0);
  } else {
    progressLabel_->setText(QStringLiteral("Writing down what is said… %1%").arg(progress_));
    progressBar_->setRange(0, 100);
    progressBar_->setValue(std::min(100, progress_));
  }
  textHint_->setVisible(!edit_.texts.empty());

  songTile_->setVisible(edit_.song.has_value());
  volumeRow_->setVisible(edit_.song.has_value());
  songName_->setFullText(edit_.songName);
  // A handle the user is holding is left alone, or a rebuild during the drag could pull it away.
  // The blocker keeps setValue() from sending signals back. Rounding matters: 0.29 * 100 is
  // slightly under 29 in floating point and would be cut to 28. A stored 0.05 is shown as 10.
  if (!volume_->isSliderDown()) {
    const QSignalBlocker quiet(volume_);
    volume_->setValue(int(std::lround(std::clamp(edit_.songVolume, 0.1, 1.0) * 100)));
  }
  // Keeping the video's sound under the song is a question only with a song and with that sound
  // not removed, so the row hides otherwise. The mute title names the video's own sound once there
  // is a song to tell it from.
  keepRow_->setVisible(edit_.song.has_value() && !edit_.mute);
  keepSwitch_->setChecked(edit_.keepSound);
  muteTitle_->setText(edit_.song ? QStringLiteral("Remove the video's own sound") : QStringLiteral("Remove the sound"));
  muteSwitch_->setChecked(edit_.mute);

  // In a window 900 high the panel gets at most 405 pixels; in one 100 high the share would be 45,
  // and the floor of 80 applies.
  const int most = int(std::lround(kPanelShare * (window() ? window()->height() : height())));
  panelScroll_->setMaximumHeight(std::max(80, most));
}

// Fits the box into area_ at the edited picture's aspect and centres it. The guard lets it be
// called before build() has made these two widgets.
void VideoEditPage::placePicture() {
  if (!area_ || !box_) return;
  const double aspect = shownAspect(playerAspect(), edit_.turns, edit_.crop);
  // Starts from a size of aspect by 1 and enlarges it until it touches the area. In an area of 800
  // by 600, 16:9 gives 800 by 450 at (0, 75), and 9:16 gives 337.5 by 600, floored to 337 wide at
  // x 231. Rounding down keeps the box from growing past the area.
  QSizeF size(aspect > 0 ? aspect : kWide, 1);
  size.scale(QSizeF(area_->size()), Qt::KeepAspectRatio);
  const QSize whole(int(std::floor(size.width())), int(std::floor(size.height())));
  const QRect box(QPoint((area_->width() - whole.width()) / 2, (area_->height() - whole.height()) / 2), whole);
  if (box_->geometry() != box) box_->setGeometry(box);
  // The view and the text layer are children of box_, so their rectangle starts at (0, 0) and not
  // at the box's place in area_.
  const QRect inside(QPoint(0, 0), whole);
  if (view_ && view_->geometry() != inside) view_->setGeometry(inside);
  if (textLayer_->geometry() != inside) textLayer_->setGeometry(inside);
  playMark_->move((whole.width() - playMark_->width()) / 2, (whole.height() - playMark_->height()) / 2);
  // The order of these calls sets the stacking: the text layer is raised last, so it lies over the
  // play mark, draws its words above it and is first to get the mouse.
  playMark_->raise();
  textLayer_->raise();
}

}  // namespace kelvo
