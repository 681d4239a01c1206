/*
 * Shows the project's state in three widgets and turns taps into calls to functions the page hands
 * in. The bottom bar keeps its buttons for life and only switches them. The selection bar compares
 * a text key of what it shows with the last one, and either follows the volume in place or tears
 * its row down and builds it again. Its own edits go through change(), which runs the step by way
 * of the page's rebuild hook and then refreshes the bar. The busy card lies over its parent and
 * follows the parent's size through an event filter.
 */
#include "ui/media_edit_bars.h"

#include "services/media_edit_time.h"

#include "controls/control.h"
#include "controls/value_slider.h"
#include "icon_button.h"
#include "kit_style.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

QLabel* glyphLabel(const QString& glyph, int size, const ThemeColour& colour) {
  auto* label = new QLabel(glyph);
  styleGlyph(label, size, colour);
  return label;
}

// Only %1 is replaced and the last sign stays: 1.25 gives "125%".
QString percent(double level) { return QStringLiteral("%1%").arg(std::lround(level * 100)); }

}  // namespace

BarButton::BarButton(const QString& glyph, const QString& caption, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
  // The caption is kept as the button's text, which paintEvent draws and
  // MediaEditBottomBar::button searches by.
  setText(caption);
  setAccessibleName(caption);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// This sets a flag and repaints but does not disable the widget, so clicked is still emitted; the
// bottom bar's handler tests active() itself.
void BarButton::setActive(bool active) {
  active_ = active;
  update();
}

void BarButton::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor disabled = theme.scheme.onSurface;
  disabled.setAlphaF(0.38F);
  painter.setPen(active_ ? theme.scheme.primary : disabled);
  painter.setFont(iconFont(24));
  // The icon takes the rows from 6 to 32 and the caption those from 34 to 52, which fits the 56 px
  // height of sizeHint. Changing one means checking the others.
  painter.drawText(QRect(0, 6, width(), 26), Qt::AlignCenter, glyph_);
  painter.setPen(theme.scheme.onSurface);
  painter.setFont(theme.text.labelSmall.font());
  painter.drawText(QRect(0, 34, width(), 18), Qt::AlignCenter, text());
}

MediaEditBottomBar::MediaEditBottomBar(Actions actions, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const std::vector<std::tuple<QString, QString, std::function<void()>>> kinds{
      {QStringLiteral("movie"), QStringLiteral("Video"), actions.video},
      {QStringLiteral("library_music"), QStringLiteral("Add sound"), actions.sound},
      {QStringLiteral("link"), QStringLiteral("Link"), actions.link},
      {QStringLiteral("add_photo_alternate"), QStringLiteral("Add photo"), actions.photo},
      {QStringLiteral("crop"), QStringLiteral("Crop"), actions.crop},
      {QStringLiteral("content_cut"), QStringLiteral("Trim"), actions.trim},
  };
  for (const auto& [glyph, caption, action] : kinds) {
    auto* button = new BarButton(glyph, caption);
    // The action is copied into the handler because `kinds` ends with the constructor. Busy and
    // active are read at the tap, so refresh() has nothing to reconnect.
    connect(button, &QAbstractButton::clicked, this, [this, button, action = action] {
      if (!busy_ && button->active() && action) action();
    });
    row->addWidget(button, 1);
    buttons_.push_back(button);
  }
}

void MediaEditBottomBar::refresh(const EditProject& project, bool busy) {
  busy_ = busy;
  // The captions are lookup keys here and must match those in the constructor, as button() gives
  // null for any other. The other four buttons keep their initial active state.
  button(QStringLiteral("Crop"))->setActive(static_cast<bool>(project.video));
  button(QStringLiteral("Trim"))->setActive(!project.isEmpty());
}

BarButton* MediaEditBottomBar::button(const QString& caption) const {
  for (BarButton* button : buttons_)
    if (button->text() == caption) return button;
  return nullptr;
}

MediaEditSelectionBar::MediaEditSelectionBar(EditProject* project, EditSelection* selection, TimelineView* view,
                                             SelectionHooks hooks, QWidget* parent)
    : QWidget(parent), project_(project), selection_(selection), view_(view), hooks_(std::move(hooks)) {
  setAutoFillBackground(true);
  refresh();
}

// The step is applied first and the bar refreshed after, so keyOf() sees the changed project. A
// handler may lose its own button in this call.
void MediaEditSelectionBar::change(const std::function<void()>& step) {
  applyThrough(hooks_.rebuild, step);
  refresh();
}

void MediaEditSelectionBar::clear() {
  // Deletion is put off because clear() can run inside a click of one of these children, as when
  // the trim section is removed.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->deleteLater();
  // The layout goes at once, since a widget that still has a layout does not accept the new row.
  // Deleting it leaves the child widgets alone.
  delete layout();
  // Cleared because the children are about to go: refresh() and showVolume() test these pointers
  // to learn whether a slider is shown.
  text_ = nullptr;
  volumeIcon_ = nullptr;
  volume_ = nullptr;
  separate_ = nullptr;
  edit_ = nullptr;
  remove_ = nullptr;
}

void MediaEditSelectionBar::showVolume() {
  const TrackRef& track = selection_->track;
  if (volume_ == nullptr || !track || selection_->cut) return;
  // A slider that already stands at the volume is not set again, which is the usual case while it
  // is being dragged.
  if (volume_->value() != track->volume) volume_->setValue(track->volume);
  if (volumeIcon_ != nullptr)
    volumeIcon_->setText(track->volume == 0 ? QStringLiteral("volume_off") : QStringLiteral("volume_up"));
}

QString MediaEditSelectionBar::keyOf() const {
  // The index may be out of date after cuts were removed, so it is checked against the list; an
  // index out of range falls through to the track.
  if (selection_->cut && *selection_->cut >= 0 && *selection_->cut < int(project_->cuts.size())) {
    const TrimSection& cut = project_->cuts[std::size_t(*selection_->cut)];
    // A cut with index 0 from 3 to 5 and an origin of 1 gives "cut 0 3 5 1". The origin belongs in
    // the key because the times are shown relative to it.
    return QStringLiteral("cut %1 %2 %3 %4").arg(*selection_->cut).arg(cut.start).arg(cut.end).arg(project_->origin());
  }
  if (const TrackRef& t = selection_->track)
    // Not the volume: its slider follows it in place, keeping the focus
    // and the pointer it has.
    return QStringLiteral("track %1 %2 %3 %4 %5 %6")
        .arg(quintptr(t.get()))
        .arg(t->name)
        .arg(t->layer)
        .arg(t->shownLength())
        .arg(t->linked)
        .arg(int(t->kind));
  return QStringLiteral("none");
}

void MediaEditSelectionBar::refresh() {
  // A volume drag keeps its slider: the bar is built anew once it lets go.
  if (view_->dragging && volume_ != nullptr && shownTrack_ == selection_->track && !selection_->cut) return;
  // Built anew only when what it shows changed (playback rebuilds the page 25 times a second).
  const QString key = keyOf();
  if (key == shownKey_) {
    showVolume();
    return;
  }
  shownKey_ = key;
  clear();
  shownTrack_ = selection_->track;
  const ThemeData& theme = themeOf(this);
  // A valid cut wins over a selected track; the track is then treated as absent for the rest of
  // the build.
  const bool cutShown =
      selection_->cut && *selection_->cut >= 0 && *selection_->cut < int(project_->cuts.size());
  const TrackRef track = cutShown ? nullptr : selection_->track;
  if (!cutShown && !track) {
    // With nothing selected the bar shrinks to an empty strip of 4 px, and its palette goes back
    // to the default.
    setFixedHeight(4);
    followPalette(this, {});
    setPalette(QPalette());
    return;
  }
  // Undoes the setFixedHeight(4) of the empty state, which had set both the minimum and the
  // maximum; without this the row would stay squeezed into 4 px.
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  followPalette(this, [](QPalette& palette, const ThemeData& now) {
    const ColorScheme& s = now.scheme;
    palette.setColor(QPalette::Window, s.surfaceContainerLow.isValid() ? s.surfaceContainerLow : s.surface);
  });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 4, 4);
  text_ = new QLabel;
  text_->setFont(theme.text.bodyMedium.font());
  text_->setTextFormat(Qt::PlainText);
  // With the width hint ignored and a minimum of 1, a long track name cannot force the bar wider
  // than the page; the label takes the room it is given.
  text_->setMinimumWidth(1);
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  const double origin = project_->origin();

  if (cutShown) {
    const int index = *selection_->cut;
    const TrimSection cut = project_->cuts[std::size_t(index)];
    row->addWidget(glyphLabel(QStringLiteral("content_cut"), 18, QColor(0xFF, 0x52, 0x52)));
    row->addSpacing(8);
    // Project times become times from the origin: with an origin of 2, a cut from 5 to 8 reads as
    // 3 to 6 seconds.
    text_->setText(QStringLiteral("Trim section %1 to %2 is cut out")
                       .arg(mediaTime(cut.start - origin), mediaTime(cut.end - origin)));
    row->addWidget(text_, 1);
    remove_ = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Remove this trim section"));
    connect(remove_, &QAbstractButton::clicked, this, [this, index] {
      change([this, index] {
        // The index dates from when the row was built, so it is checked again before erasing. The
        // selection is cleared in the same step, as the index would otherwise point at the next
        // cut.
        if (index < int(project_->cuts.size())) project_->cuts.erase(project_->cuts.begin() + index);
        selection_->cut.reset();
      });
    });
    row->addWidget(remove_);
    return;
  }

  const bool overlay = track->layer >= 1;
  // Overlays carry their layer number in front, such as "#2  " for layer 2; a track on layer 0
  // shows its name and length alone.
  const QString full = (overlay ? QStringLiteral("#%1  ").arg(track->layer) : QString()) + track->name +
                       QStringLiteral("  ·  ") + mediaTime(track->shownLength());
  text_->setText(full);
  text_->setToolTip(full);
  row->addWidget(text_, 3);
  if (track->kind == TrackKind::audio) {
    auto* volumeRow = new QHBoxLayout;
    volumeIcon_ = glyphLabel(track->volume == 0 ? QStringLiteral("volume_off") : QStringLiteral("volume_up"), 18,
                             &ColorScheme::onSurfaceVariant);
    volumeRow->addWidget(volumeIcon_);
    // Volume goes up to 2, shown as 200%. Over 80 divisions from 0 up, one step is 0.025.
    volume_ = new KelvoValueSlider({.value = track->volume,
                                    .max = 2,
                                    .divisions = 80,
                                    .onChanged =
                                        [this, track](double value) {
                                          applyThrough(hooks_.rebuild, [this, track, value] {
                                            track->volume = value;
                                            if (hooks_.volumeChanged) hooks_.volumeChanged(track, value);
                                          });
                                          // While the slider is held, refresh() returns before it
                                          // reaches showVolume, so the icon changes between on and
                                          // off through this call.
                                          showVolume();
                                        },
                                    .text = percent});
    // The draft waits while the slider is held, and is written when it lets go.
    connect(volume_->slider(), &QSlider::sliderPressed, this, [this] { view_->dragging = true; });
    // The flag is dropped inside the step, so the rebuild already sees the drag as ended and the
    // refresh() that follows gets past its drag test.
    connect(volume_->slider(), &QSlider::sliderReleased, this, [this] { change([this] { view_->dragging = false; }); });
    volumeRow->addWidget(volume_, 1);
    row->addLayout(volumeRow, 3);
    if (track->linked) {
      separate_ = new QPushButton(QStringLiteral("Separate"));
      separate_->setIcon(QIcon());
      setButtonKind(separate_, ButtonKind::Text);
      setButtonCompact(separate_, true);
      // The key holds the linked state, so this change builds the row anew, this time without the
      // button.
      connect(separate_, &QAbstractButton::clicked, this, [this, track] { change([track] { track->linked = false; }); });
      row->addWidget(separate_);
    }
  }
  edit_ = new IconButton(QStringLiteral("edit"), QStringLiteral("Edit this layer"));
  // Edit and remove pass on the track the row was built for, not the selection at the time of the
  // click. The bar changes nothing itself here and waits for the page to refresh it.
  connect(edit_, &QAbstractButton::clicked, this, [this, track] {
    if (hooks_.editTrack) hooks_.editTrack(track);
  });
  row->addWidget(edit_);
  remove_ = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Remove this track"));
  connect(remove_, &QAbstractButton::clicked, this, [this, track] {
    if (hooks_.removeTrack) hooks_.removeTrack(track);
  });
  row->addWidget(remove_);
}

MediaEditBusyCard::MediaEditBusyCard(QWidget* parent) : QWidget(parent) {
  const ThemeData& theme = themeOf(this);
  setAttribute(Qt::WA_NoMousePropagation);
  auto* outer = new QVBoxLayout(this);
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("BusyCard"));
  fillBackground(card, &ColorScheme::surface);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 20, 24, 16);
  text_ = new QLabel;
  text_->setFont(theme.text.titleMedium.font());
  text_->setAlignment(Qt::AlignCenter);
  column->addWidget(text_);
  bar_ = new QProgressBar;
  bar_->setFixedWidth(240);
  bar_->setTextVisible(false);
  column->addWidget(bar_, 0, Qt::AlignHCenter);
  stop_ = new QPushButton(QStringLiteral("Stop"));
  setButtonKind(stop_, ButtonKind::Text);
  // The function is looked up at the click, so this one connection serves every showing, whichever
  // onStop was given last.
  connect(stop_, &QAbstractButton::clicked, this, [this] {
    if (onStop_) onStop_();
  });
  column->addWidget(stop_, 0, Qt::AlignHCenter);
  outer->addWidget(card, 0, Qt::AlignCenter);
  // The parent must not be null: its events are watched here and its rectangle gives the card its
  // size. The card starts hidden until showBusy.
  parent->installEventFilter(this);
  setGeometry(parent->rect());
  hide();
}

void MediaEditBusyCard::showBusy(const QString& text, std::optional<double> progress, std::function<void()> onStop) {
  text_->setText(text);
  // Each showing replaces the last Stop function, also with an empty one, which hides the button.
  onStop_ = std::move(onStop);
  stop_->setVisible(static_cast<bool>(onStop_));
  setProgress(progress);
  setGeometry(parentWidget()->rect());
  show();
  // Brought to the front each time, since siblings created or raised later would otherwise lie
  // above the layer and take taps.
  raise();
}

void MediaEditBusyCard::setProgress(std::optional<double> progress) {
  if (!progress) {
    // An empty range is how QProgressBar shows work of unknown length.
    bar_->setRange(0, 0);
    return;
  }
  // The range is set again each time because the bar may come from the indeterminate state. A
  // fraction of 0.256 becomes 256 of 1000, and values outside 0 to 1 are clamped.
  bar_->setRange(0, 1000);
  bar_->setValue(int(std::lround(std::clamp(*progress, 0.0, 1.0) * 1000)));
}

void MediaEditBusyCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(0.54 * 255))));
}

bool MediaEditBusyCard::eventFilter(QObject* watched, QEvent* event) {
  // The card is not placed by a layout of the parent, so it must take over each new size itself to
  // keep covering the page.
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // The event is only watched: the base class's answer is returned, so the parent still handles
  // its own resize.
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvo
