/*
 * Builds the form for one track, keeps its time fields in step while the user types, and packs
 * what they hold into an answer when it closes. Start and Length rewrite End, and End rewrites
 * Length, so the three keep describing one span. Times on screen are offsets from origin_; the
 * track keeps its own times, and nothing here writes them back. The layer buttons go through the
 * project instead, after which the title and layer row are read again from the shared track.
 * showTrackEditSheet wraps the widget in a modal sheet and waits for the answer.
 */
#include "ui/track_edit_sheet.h"

#include "ui/number_field.h"

#include "controls/value_slider.h"
#include "dialogs/sheets.h"
#include "icon_button.h"
#include "kit_style.h"
#include "look/fitted_scroll_area.h"
#include "navigation/routes.h"
#include "paint/glyphs.h"
#include "text/text_lines.h"
#include "controls/control.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

constexpr int kIconSize = 24;

QLabel* hint(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  styleLabel(label, themeOf(label).text.bodySmall, &ColorScheme::onSurfaceVariant);
  return label;
}

// Rounds to whole percents for both the slider and the text beside it: the slider's first step,
// 0.025, reads as 3%, and a full volume of 2.0 as 200%.
QString percent(double level) { return QStringLiteral("%1%").arg(std::lround(level * 100)); }

}  // namespace

// The track must not be null, as it is dereferenced at once. level_ is read from track_, not from
// the parameter already moved away, and that works because track_ is declared before level_ in the
// class.
TrackEditSheet::TrackEditSheet(TrackRef track, double origin, EditProject* project, std::function<void()> onChanged,
                               bool offerEditor, QWidget* parent)
    : QWidget(parent),
      track_(std::move(track)),
      origin_(origin),
      project_(project),
      onChanged_(std::move(onChanged)),
      level_(track_->kind == TrackKind::audio ? track_->volume : track_->opacity) {
  const ThemeData& theme = themeOf(this);
  const bool audio = track_->kind == TrackKind::audio;
  // Layers from 1 up are overlays. For other tracks layerText_, lower_ and higher_ stay null,
  // which is what refreshLayer tests for.
  const bool overlay = track_->layer >= 1;
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  title_ = new QLabel;
  title_->setFont(theme.text.titleLarge.withWeight(700).font());
  // Names come from files, so one holding something like <b> has to appear as typed and not be
  // read as markup.
  title_->setTextFormat(Qt::PlainText);
  layout->addWidget(title_);

  auto* times = new QHBoxLayout;
  times->setSpacing(12);
  // With an origin of 10, a track from 12 to 17 opens with Start 2 and End 7.
  start_ = new NumberField(QStringLiteral("Start"), QStringLiteral("s"), oneDecimal(trackStart()));
  end_ = new NumberField(QStringLiteral("End"), QStringLiteral("s"), oneDecimal(track_->end() - origin_));
  length_ = new NumberField(QStringLiteral("Length"), QStringLiteral("s"), oneDecimal(track_->shownLength()));
  for (NumberField* field : {start_, end_, length_}) times->addWidget(field, 1);
  layout->addLayout(times);
  // textEdited fires for the user's typing but not for setText. With textChanged, the handlers
  // would set each other off whenever one of them filled in a neighbouring field.
  connect(start_->field(), &QLineEdit::textEdited, this, [this] { startTyped(); });
  connect(end_->field(), &QLineEdit::textEdited, this, [this] { endTyped(); });
  connect(length_->field(), &QLineEdit::textEdited, this, [this] { lengthTyped(); });

  // Stills get no hint, since both wordings speak of a recording that runs out.
  if (!track_->isStill)
    layout->addWidget(hint(audio ? QStringLiteral("Longer than the sound repeats it; shorter cuts it.")
                                 : QStringLiteral("Longer than the video holds its last frame; shorter cuts it.")));

  auto* levelRow = new QHBoxLayout;
  levelIcon_ = new QLabel;
  levelRow->addWidget(levelIcon_);
  auto* levelName = new QLabel(audio ? QStringLiteral("Volume") : QStringLiteral("Opacity"));
  levelName->setFont(theme.text.bodyMedium.font());
  levelRow->addWidget(levelName);
  // Volume runs to 2.0 in 80 steps and opacity to 1.0 in 40, so a step is 0.025 in both cases. The
  // callback reaches levelText_, which is created further down, so nothing may move the slider
  // before then.
  slider_ = new KelvoValueSlider({.value = level_,
                                  .max = audio ? 2.0 : 1.0,
                                  .divisions = audio ? 80 : 40,
                                  .onChanged = [this](double value) { setLevel(value); },
                                  .text = percent});
  levelRow->addWidget(slider_, 1);
  levelText_ = new QLabel;
  // The fixed width stops the slider from growing and shrinking as the text goes from 5% to 100%.
  levelText_->setFixedWidth(44);
  levelText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  levelRow->addWidget(levelText_);
  layout->addLayout(levelRow);

  if (!audio)
    layout->addWidget(hint(overlay ? QStringLiteral("Less opacity lets the layers under it show through.")
                                   : QStringLiteral("Less opacity fades the video toward black.")));

  if (overlay) {
    auto* layerRow = new QHBoxLayout;
    auto* icon = new QLabel;
    setGlyphPixmap(icon, QStringLiteral("layers"), &ColorScheme::onSurfaceVariant, kIconSize);
    layerRow->addWidget(icon);
    layerText_ = new QLabel;
    layerText_->setWordWrap(true);
    layerText_->setFont(theme.text.bodyMedium.font());
    layerRow->addWidget(layerText_, 1);
    lower_ = new IconButton(QStringLiteral("arrow_downward"), QStringLiteral("Lower (under the next)"));
    higher_ = new IconButton(QStringLiteral("arrow_upward"), QStringLiteral("Higher (on top of the next)"));
    layerRow->addWidget(lower_);
    layerRow->addWidget(higher_);
    connect(lower_, &QAbstractButton::clicked, this, [this] { moveLayer(false); });
    connect(higher_, &QAbstractButton::clicked, this, [this] { moveLayer(true); });
    layout->addLayout(layerRow);
  }

  // isStill is tested before the kind, here and for the label, so a still gets the photo wording
  // whatever its kind.
  const QString editorGlyph = track_->isStill ? QStringLiteral("photo_filter")
                              : audio         ? QStringLiteral("graphic_eq")
                                              : QStringLiteral("movie_edit");
  const QString editorLabel = track_->isStill ? QStringLiteral("Edit the photo…")
                              : audio         ? QStringLiteral("Edit the sound…")
                                              : QStringLiteral("Edit the video (text, captions, crop, trim)…");
  editor_ = new QPushButton(editorLabel);
  setGlyphIcon(editor_, editorGlyph, &ColorScheme::primary, 20);
  setButtonKind(editor_, ButtonKind::Tonal);
  // Leaving for the editor hands over the same numbers as Done, so times typed before the click
  // reach the caller too.
  connect(editor_, &QAbstractButton::clicked, this,
          [this] { closeRouteOf(this, answer(QStringLiteral("editor"))); });
  layout->addWidget(editor_);
  // Comes after addWidget, which gives the button a parent: showing a parentless widget would open
  // it as a window of its own.
  editor_->setVisible(offerEditor);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"));
  setButtonKind(cancel_, ButtonKind::Text);
  setButtonCompact(cancel_, true);
  // Closes without an answer; layer moves already made stay in the project.
  connect(cancel_, &QAbstractButton::clicked, this, [this] { closeRouteOf(this); });
  done_ = new QPushButton(QStringLiteral("Done"));
  setButtonKind(done_, ButtonKind::Filled);
  setButtonCompact(done_, true);
  done_->setMinimumSize(96, 44);
  connect(done_, &QAbstractButton::clicked, this, [this] { closeRouteOf(this, answer(QStringLiteral("done"))); });
  actions->addWidget(cancel_);
  actions->addWidget(done_);
  layout->addLayout(actions);

  // No on-screen keyboard on the desktop: the bottom margin is its height (0) + 16.
  scroll_ = new FittedScrollArea(column, QMargins(16, 8, 16, 16));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);
  // Fills in what was left blank above, so it has to follow the creation of the slider, the level
  // icon and the level text.
  setLevel(level_);
  refreshTitle();
  refreshLayer();
}

// End is not passed on, because typing there has already been turned into a Length. The level goes
// out unrounded, unlike the percentage shown.
TrackEditResult TrackEditSheet::answer(const QString& result) const {
  return {.length = length_->number(), .level = level_, .result = result, .start = start_->number()};
}

// Moves the track without changing its length: Start 3 with Length 5 gives End 8. While Start does
// not read as a number, End is left alone; if Length does not read, the track's own shown length
// stands in.
void TrackEditSheet::startTyped() {
  const std::optional<double> v = start_->number();
  if (!v) return;
  end_->field()->setText(oneDecimal(*v + length_->number().value_or(track_->shownLength())));
}

// Keeps Start and changes the length: End 7 with Start 2 gives Length 5. An End at or before Start
// gives 0.2, not zero or a negative length.
void TrackEditSheet::endTyped() {
  const std::optional<double> v = end_->number();
  if (!v) return;
  length_->field()->setText(oneDecimal(std::max(0.2, *v - start_->number().value_or(trackStart()))));
}

// Keeps Start and moves the end: Start 2 with Length 4 gives End 6.
void TrackEditSheet::lengthTyped() {
  const std::optional<double> v = length_->number();
  if (!v) return;
  end_->field()->setText(oneDecimal(start_->number().value_or(trackStart()) + *v));
}

// Called by the constructor and by each slider change, so icon, text and slider are filled in by
// one path. It relies on setValue not reporting the same value back through onChanged, which would
// call this again without end.
void TrackEditSheet::setLevel(double level) {
  level_ = level;
  slider_->setValue(level);
  const bool audio = track_->kind == TrackKind::audio;
  // Only an exact 0 counts as silent; the next slider step, 0.025, already gets the sounding
  // glyph.
  const QString icon = !audio ? QStringLiteral("opacity")
                       : level == 0 ? QStringLiteral("volume_off")
                                    : QStringLiteral("volume_up");
  setGlyphPixmap(levelIcon_, icon, &ColorScheme::onSurfaceVariant, kIconSize);
  // A pixmap cannot tell which glyph it shows, so the glyph's name is kept where levelIcon() can
  // reveal it.
  levelIcon_->setObjectName(icon);
  levelText_->setText(percent(level));
}

// When the project declines the move, nothing is redrawn and onChanged_ is not called. Otherwise
// both refreshes read track_->layer anew, so the project has to renumber this same shared track.
void TrackEditSheet::moveLayer(bool up) {
  if (!project_->moveLayer(track_->layer, up)) return;
  refreshTitle();
  refreshLayer();
  if (onChanged_) onChanged_();
}

// The line breaks are for display only: the tooltip and the accessible name keep the text in one
// piece. The width is taken as at least 80, so there is room to break lines even when the label is
// very narrow.
void TrackEditSheet::refreshTitle() {
  const QString text = track_->layer >= 1
                           ? QStringLiteral("Photo layer #%1: %2").arg(track_->layer).arg(track_->name)
                           : track_->name;
  title_->setToolTip(text);
  const int width = std::max(80, title_->width());
  title_->setText(linesWithin(text, title_->font(), width, 2).join(QLatin1Char('\n')));
  title_->setAccessibleName(text);
}

// Takes the list as ascending, with its ends as the lowest and highest layer. With layers 1, 2 and
// 3, a track on 1 can only go up and one on 3 only down; with a single layer both buttons are off.
// The empty test comes first because front() and back() are undefined on an empty vector.
void TrackEditSheet::refreshLayer() {
  if (layerText_ == nullptr) return;
  const std::vector<int> layers = project_->layers();
  layerText_->setText(QStringLiteral("Layer #%1 of %2  ·  higher shows on top").arg(track_->layer).arg(layers.size()));
  lower_->setEnabled(!layers.empty() && track_->layer > layers.front());
  higher_->setEnabled(!layers.empty() && track_->layer < layers.back());
}

// The title's line breaks depend on its width, so they are worked out again after each resize.
void TrackEditSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshTitle();
}

// The scroll area fills the sheet without margins, so its height is the sheet's height.
int TrackEditSheet::heightForWidth(int width) const { return scroll_->heightForWidth(width); }

QSize TrackEditSheet::sizeHint() const { return QSize(640, heightForWidth(640)); }

QCoro::Task<std::optional<TrackEditResult>> showTrackEditSheet(const QWidget* context, TrackRef track, double origin,
                                                                EditProject* project, std::function<void()> onChanged,
                                                                bool offerEditor) {
  // The builder owns the track and the callback, so both last until the sheet is built, and it
  // passes copies on to the widget. The project is held as a plain pointer.
  auto builder = [track = std::move(track), origin, project, onChanged = std::move(onChanged),
                  offerEditor]() -> QWidget* { return new TrackEditSheet(track, origin, project, onChanged, offerEditor); };
  auto shown = kelvoSheet<TrackEditResult>(context, std::move(builder), true);
  co_return co_await std::move(shown);
}

}  // namespace kelvo
