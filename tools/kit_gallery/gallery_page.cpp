/*
 * Builds a static page of sample widgets, each put into a fixed state so that a single picture
 * shows it. The constructor does all the work: a top bar spans both grid columns, with text,
 * buttons and toggles below it on the left and fields and scrolling areas on the right. Labels go
 * through one helper that applies a text style and a colour role, and a small painted widget shows
 * two soft colours. Two widgets are found again by main, one by a dynamic property and one by its
 * tooltip text.
 */
#include "gallery_page.h"

#include "controls/control.h"
#include "icon_button.h"
#include "kit_style.h"
#include "look/tokens.h"
#include "navigation/nav_buttons.h"
#include "switch_button.h"
#include "theme_controller.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace kelvo {

namespace {

// The colour is passed as a role of the scheme, not as a fixed value, so a caller names
// onSurfaceVariant and the scheme supplies the shade.
QLabel* text(const QString& s, const TextStyle& style, QWidget* parent,
             const ThemeColour& colour = &ColorScheme::onSurface) {
  auto* label = new QLabel(s, parent);
  styleLabel(label, style, colour);
  return label;
}

// Paints two rounded boxes that fill the fixed 160 by 48 exactly: 76 + a gap of 8 + 76 = 160. A
// change to one width must be matched in the others.
class Swatch final : public QWidget {
 public:
  explicit Swatch(QWidget* parent) : QWidget(parent) { setFixedSize(160, 48); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(KelvoColors::soft(1));
    p.drawRoundedRect(QRectF(0, 0, 76, 48), 12, 12);
    p.setBrush(KelvoColors::soft(0.5));
    p.drawRoundedRect(QRectF(84, 0, 76, 48), 12, 12);
  }
};

}  // namespace

// The text styles are looked up here, during construction, so the wanted brightness has to be set
// before the page is created.
GalleryPage::GalleryPage(QWidget* parent) : QWidget(parent) {
  const ThemeData& theme = themeOf(this);
  setAutoFillBackground(true);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(24, 16, 24, 16);
  grid->setHorizontalSpacing(24);
  grid->setVerticalSpacing(12);

  auto* bar = new QHBoxLayout;
  bar->addWidget(new NavButtons({}, this));
  // The stretch of 1 gives the title all spare width, which pushes the icon button to the right
  // edge.
  bar->addWidget(text(QStringLiteral("Kit gallery"), theme.appBar.title, this), 1);
  // main compares widget tooltips with exactly "Show hints" to pick the one whose bubble it opens,
  // so a new wording must be changed there too.
  bar->addWidget(new IconButton(QStringLiteral("help_outline"), QStringLiteral("Show hints"), this));
  grid->addLayout(bar, 0, 0, 1, 2);

  auto* left = new QVBoxLayout;
  left->addWidget(text(QStringLiteral("Title, 700"), KelvoText::title(this), this));
  left->addWidget(text(QStringLiteral("Body text of the page \u2014 with an emoji \U0001F4F7"), KelvoText::body(this), this));
  left->addWidget(text(QStringLiteral("Label, 600"), KelvoText::label(this), this));
  left->addWidget(text(QStringLiteral("Caption in on-surface-variant"), KelvoText::captionOf(this), this, &ColorScheme::onSurfaceVariant));
  auto* filled = new QPushButton(QStringLiteral("Filled button"), this);
  setButtonKind(filled, ButtonKind::Filled);
  auto* outlined = new QPushButton(QStringLiteral("Outlined button"), this);
  setButtonKind(outlined, ButtonKind::Outlined);
  auto* disabled = new QPushButton(QStringLiteral("Disabled"), this);
  setButtonKind(disabled, ButtonKind::Filled);
  disabled->setEnabled(false);
  left->addWidget(filled);
  left->addWidget(outlined);
  left->addWidget(disabled);
  auto* textRow = new QHBoxLayout;
  textRow->addWidget(new QPushButton(QStringLiteral("Text button"), this));
  auto* tonal = new QPushButton(QStringLiteral("Undo"), this);
  setButtonKind(tonal, ButtonKind::Tonal);
  setButtonCompact(tonal, true);
  textRow->addWidget(tonal);
  textRow->addStretch();
  left->addLayout(textRow);
  auto* toggles = new QHBoxLayout;
  auto* on = new Switch(this);
  on->setChecked(true);
  toggles->addWidget(on);
  toggles->addWidget(new Switch(this));
  auto* box = new QCheckBox(QStringLiteral("Checked"), this);
  box->setChecked(true);
  toggles->addWidget(box);
  toggles->addWidget(new QCheckBox(QStringLiteral("Not"), this));
  toggles->addStretch();
  left->addLayout(toggles);
  auto* swatch = new Swatch(this);
  left->addWidget(swatch);
  left->addStretch();
  grid->addLayout(left, 1, 0);

  auto* right = new QVBoxLayout;
  auto* plain = new QLineEdit(this);
  plain->setPlaceholderText(QStringLiteral("Hint text"));
  auto* focused = new QLineEdit(QStringLiteral("Focused"), this);
  // Only a marker: main searches the line edits for this property and gives the focus once the
  // window is shown and activated.
  focused->setProperty("galleryFocus", true);
  auto* error = new QLineEdit(QStringLiteral("With an error"), this);
  setFieldError(error, true);
  auto* off = new QLineEdit(QStringLiteral("Disabled with an error"), this);
  setFieldError(off, true);
  // Error and disabled are set together to show how the two states combine.
  off->setEnabled(false);
  for (QLineEdit* field : {plain, focused, error, off}) right->addWidget(field);
  auto* note = new QPlainTextEdit(QStringLiteral("A text area: several lines of text in a field."), this);
  note->setFixedHeight(64);
  right->addWidget(note);
  auto* list = new QListWidget(this);
  // Sixty rows cannot fit into the 150 pixels set below, so the list has something to scroll.
  for (int i = 1; i <= 60; ++i) list->addItem(QStringLiteral("Row %1").arg(i));
  list->setFixedHeight(150);
  right->addWidget(list);
  auto* strip = new QScrollArea(this);
  auto* wide = new QLabel(QStringLiteral("A horizontal strip wider than its area, with its bar at the bottom"), strip);
  // In a window 960 wide, margins (48) and spacing (24) leave 888 for both columns, so a 900 wide
  // label overflows its strip and needs the horizontal bar.
  wide->setMinimumWidth(900);
  strip->setWidget(wide);
  strip->setFixedHeight(52);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  right->addWidget(strip);
  right->addStretch();
  grid->addLayout(right, 1, 1);
}

}  // namespace kelvo
