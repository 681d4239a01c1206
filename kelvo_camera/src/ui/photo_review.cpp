/*
 * Shows a photo just taken on a black screen, with buttons to save, edit or discard it and a
 * switch for not being asked again. The widget decides nothing itself: each button calls a handler
 * in params_, and the owner answers by calling setParams with the new state. While params_.busy is
 * set, the buttons and the switch are disabled and taps on the switch's row are ignored.
 */
#include "ui/photo_review.h"

#include "text/plain_label.h"
#include "ui/screen_picture.h"

#include "controls/control.h"
#include "kit_style.h"
#include "paint/glyphs.h"
#include "switch_button.h"
#include "theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// `label` as it reads: its "&" is doubled, so the button shows it rather
// than taking it as the mark of an Alt shortcut. Its icon follows `colour`
// across a switch of the theme.
QPushButton* reviewButton(const QString& icon, const QString& label, ButtonKind kind, const ThemeColour& colour,
                          QWidget* parent) {
  auto* button = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
  setButtonKind(button, kind);
  setGlyphIcon(button, icon, colour, 18);
  button->setIconSize(QSize(18, 18));
  // The horizontal policy lets the buttons of a row grow to the equal shares that their stretch
  // factors give them.
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

// An outlined button's label and icon in `colour`, also after a switch.
QPushButton* outlinedReviewButton(const QString& icon, const QString& label, const ThemeColour& colour,
                                  QWidget* parent) {
  QPushButton* button = reviewButton(icon, label, ButtonKind::Outlined, colour, parent);
  // reviewButton's colour reaches only the icon, so the label needs this separate binding to
  // follow the theme too.
  followColour(button, QStringLiteral("foreground"), colour,
               [button](const QColor& c) { setButtonForeground(button, c); });
  return button;
}

// Handlers may be left unset in Params; calling an empty std::function would throw
// std::bad_function_call.
void call(const std::function<void()>& handler) {
  if (handler) handler();
}

}  // namespace

PhotoReview::PhotoReview(QWidget* parent) : QWidget(parent) {
  // A plain child widget does not paint its palette's window colour by itself, so the black needs
  // this flag as well as the palette below.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  view_ = new ScreenPicture(QString(), Qt::black, this);
  view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  layout->addWidget(view_, 1);

  row_ = new QWidget(this);
  auto* rowLayout = new QHBoxLayout(row_);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  switch_ = new Switch(row_);
  auto* text = plainLabel(QStringLiteral("Don't ask next time: do what I choose now"), row_);
  text->setStyleSheet(QStringLiteral("color: white"));
  rowLayout->addWidget(switch_);
  rowLayout->addWidget(text, 1);
  // The filter makes the whole row a target for the switch, so a tap on the text or on the space
  // around it counts too.
  row_->installEventFilter(this);
  text->installEventFilter(this);
  layout->addWidget(row_);
  // `clicked` comes from the user only, whereas `toggled` would also fire for the setChecked in
  // setParams and report the owner's own value back.
  connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
    if (params_.onDontAsk && !params_.busy) params_.onDontAsk(checked);
  });

  auto* saves = new QHBoxLayout;
  saveAnother_ = reviewButton(QStringLiteral("add_a_photo"), QStringLiteral("Save & take another"), ButtonKind::Filled,
                              &ColorScheme::onPrimary, this);
  saveBack_ = reviewButton(QStringLiteral("check"), QStringLiteral("Save & go back"), ButtonKind::Filled,
                           &ColorScheme::onPrimary, this);
  saves->addWidget(saveAnother_, 1);
  saves->addWidget(saveBack_, 1);
  layout->addLayout(saves);

  auto* others = new QHBoxLayout;
  // The review lies on black in both themes: Edit takes the light colour
  // of text on a dark surface, which the dark theme's on-inverse-surface
  // is not (it would be dark grey on black).
  const ThemeColour editColour([](const ThemeData& t) {
    const ColorScheme& s = t.scheme;
    if (s.isDark()) return s.onSurface;
    // The light theme may lack an on-inverse-surface colour; its surface colour then stands in.
    return s.onInverseSurface.isValid() ? s.onInverseSurface : s.surface;
  });
  const QColor discardColour = QColor::fromRgba(0xFFF2B8B5);  // the dark scheme's error colour on black
  edit_ = outlinedReviewButton(QStringLiteral("edit"), QStringLiteral("Edit this photo"), editColour, this);
  discardAnother_ = outlinedReviewButton(QStringLiteral("replay"), QStringLiteral("Discard & another"), discardColour, this);
  discardBack_ = outlinedReviewButton(QStringLiteral("close"), QStringLiteral("Discard & back"), discardColour, this);
  others->addWidget(edit_, 1);
  others->addWidget(discardAnother_, 1);
  others->addWidget(discardBack_, 1);
  layout->addLayout(others);

  // The lambdas capture `this` rather than a handler, so a click runs whatever the latest
  // setParams brought.
  connect(saveAnother_, &QPushButton::clicked, this, [this] { call(params_.onSaveAnother); });
  connect(saveBack_, &QPushButton::clicked, this, [this] { call(params_.onSaveBack); });
  connect(edit_, &QPushButton::clicked, this, [this] { call(params_.onEdit); });
  connect(discardAnother_, &QPushButton::clicked, this, [this] { call(params_.onDiscardAnother); });
  connect(discardBack_, &QPushButton::clicked, this, [this] { call(params_.onDiscardBack); });
}

const QImage& PhotoReview::picture() const { return view_->picture(); }

void PhotoReview::setParams(Params params) {
  params_ = std::move(params);
  view_->setPath(params_.photo.path);
  switch_->setChecked(params_.dontAsk);
  const bool enabled = !params_.busy;
  // The casts give the braced list a single element type, which the loop needs because Switch and
  // QPushButton pointers differ.
  for (QWidget* control : {static_cast<QWidget*>(switch_), static_cast<QWidget*>(saveAnother_),
                           static_cast<QWidget*>(saveBack_), static_cast<QWidget*>(edit_),
                           static_cast<QWidget*>(discardAnother_), static_cast<QWidget*>(discardBack_)}) {
    control->setEnabled(enabled);
  }
  // Hidden rather than disabled, Edit gives up its space and the two discard buttons share the
  // row.
  edit_->setVisible(params_.canEdit);
}

bool PhotoReview::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && watched != switch_) {
    // The row and its text stay enabled while busy, so the check is made here. The switch itself
    // is not touched: with dontAsk false the handler gets true, and the switch moves when
    // setParams brings that value back.
    if (!params_.busy && params_.onDontAsk) params_.onDontAsk(!params_.dontAsk);
    // The release is consumed even when busy or without a handler, so it does not go on to the
    // widget below.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvo
