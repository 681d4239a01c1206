/*
 * Builds a form for one short text with a live preview and hands back what was entered as a
 * TextChoice. The state lies in colour_, size_, the field's text and the box switch, and choice()
 * reads them together. A swatch, the switch or the slider changes its part and calls refresh(),
 * which restyles the preview from the whole, while typing calls fitLines() alone. The buttons
 * close the route with the choice, with an empty text or with nothing, and askForText passes that
 * on. The constructor runs refresh() last, since it needs the field, the switch and the swatches
 * in place.
 */
#include "text_entry_sheet.h"

#include "dialogs/sheets.h"
#include "kit_style.h"
#include "look/emoji.h"
#include "look/fitted_scroll_area.h"
#include "navigation/routes.h"
#include "paint/glyphs.h"
#include "switch_button.h"
#include "text/plain_label.h"
#include "text/text_lines.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr int kSwatch = 34;
constexpr int kGap = 8;

// Undoes the sRGB curve for one channel from 0 to 255: the darkest values lie on a straight line,
// the others on a power curve. 0 gives 0, 128 about 0.216 and 255 gives 1, so the weighted sum in
// onColor stays within 0 to 1.
double linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A panel with rounded corners in one colour (transparent: nothing).
class RoundedBox final : public QWidget {
 public:
  RoundedBox(QColor colour, double radius) : colour_(std::move(colour)), radius_(radius) {}
  void setColour(const QColor& colour) {
    colour_ = colour;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // With nothing painted, whatever lies behind shows through, which is how the preview looks
    // without a box.
    if (colour_.alpha() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

 private:
  QColor colour_;
  double radius_;
};

// A round button for one colour. A click does not mark it: the sheet's refresh() decides which
// swatches are marked by comparing colours.
class SwatchButton final : public QAbstractButton {
 public:
  explicit SwatchButton(QRgb colour) : colour_(colour) {
    setFixedSize(kSwatch, kSwatch);
    setCursor(Qt::PointingHandCursor);
    // This class has no name outside the file, so the colour and the mark are also kept as dynamic
    // properties that other code can read.
    setProperty("colour", QVariant::fromValue(static_cast<uint>(colour)));
    setAccessibleName(QColor::fromRgba(colour).name());
  }
  QRgb colour() const { return colour_; }
  void setMarked(bool marked) {
    marked_ = marked;
    setProperty("marked", marked);
    update();
  }
  bool marked() const { return marked_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& s = themeOf(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = marked_ ? 3 : 1;
    const QColor border = marked_ ? s.primary : (s.outline.isValid() ? s.outline : s.onBackground);
    painter.setPen(QPen(border, width));
    painter.setBrush(QColor::fromRgba(colour_));
    // The pen straddles the outline, so the circle is pulled in by half its width. A marked ring 3
    // wide is inset by 1.5 and stays whole inside the 34 square.
    painter.drawEllipse(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
  }

 private:
  QRgb colour_;
  bool marked_ = false;
};

// The swatches in rows that wrap, 8 apart.
class SwatchRow final : public QWidget {
 public:
  // The row becomes the swatch's Qt parent and so its owner. Positions are set in resizeEvent
  // alone, so a swatch added after that stays unplaced until the next resize.
  void add(QWidget* swatch) {
    swatch->setParent(this);
    items_.push_back(swatch);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // The last swatch in a row needs no gap after it, so one gap is added to the width before
    // dividing. 160 gives 168 / 42 = 4 in a row, 159 gives 3, and a very narrow row still holds
    // one.
    const int perRow = std::max(1, (width + kGap) / (kSwatch + kGap));
    // Rounds up: nine swatches at four in a row take 3 rows, so the height is 3 * 34 + 2 * 8 =
    // 118.
    const int rows = (static_cast<int>(items_.size()) + perRow - 1) / perRow;
    return rows * kSwatch + std::max(0, rows - 1) * kGap;
  }
  QSize sizeHint() const override {
    const int n = static_cast<int>(items_.size());
    // The preferred size is a single row: nine swatches ask for 9 * 34 + 8 * 8 = 370.
    return QSize(n * kSwatch + (n - 1) * kGap, kSwatch);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Must stay the same sum as in heightForWidth, or the swatches would take more or fewer rows
    // than the height allows.
    const int perRow = std::max(1, (width() + kGap) / (kSwatch + kGap));
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
      items_[i]->move((i % perRow) * (kSwatch + kGap), (i / perRow) * (kSwatch + kGap));
    }
  }

 private:
  std::vector<QWidget*> items_;
};

QPushButton* textButton(const QString& label, ButtonKind kind) {
  auto* button = new QPushButton(label);
  setButtonKind(button, kind);
  setButtonCompact(button, false);
  return button;
}

}  // namespace

QRgb TextChoice::onColor(QRgb colour) {
  const double luminance =
      0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
  if (std::isnan(luminance)) return kWhite;
  // The yellow swatch 0xFFFDD835 comes to about 0.70 and gets black letters, the red 0xFFE53935 to
  // about 0.20 and gets white. Alpha plays no part.
  return luminance > 0.5 ? 0xFF000000 : kWhite;
}

const std::vector<QRgb>& textSwatchColours() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<QRgb> colours{0xFFFFFFFF, 0xFF000000, 0xFFE53935, 0xFFFB8C00, 0xFFFDD835,
                                         0xFF43A047, 0xFF1E88E5, 0xFF8E24AA, 0xFFEC407A};
  return colours;
}

// Whether `start` is given settles the mode for good: with it the controls begin at its values and
// there is a Remove button, without it the text is empty, white, unboxed and of size 1.
TextEntrySheet::TextEntrySheet(std::optional<TextChoice> start, QWidget* parent)
    : QWidget(parent),
      changing_(start.has_value()),
      colour_(start ? start->colour() : kWhite),
      size_(start ? start->size() : 1.0) {
  const ThemeData& theme = themeOf(this);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* title = plainLabel(changing_ ? QStringLiteral("Change the text") : QStringLiteral("Add text"));
  title->setObjectName(QStringLiteral("Title"));
  title->setFont(theme.text.titleMedium.font());
  column->addWidget(title);
  column->addSpacing(12);

  // The panel's colour does not follow the theme, so white, the starting colour, stays readable in
  // a light one too.
  auto* panel = new RoundedBox(QColor(0xFF424242), 12);
  panel->setObjectName(QStringLiteral("Preview"));
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(12, 12, 12, 12);
  auto* box = new RoundedBox(Qt::transparent, 8);
  box->setObjectName(QStringLiteral("Box"));
  box_ = box;
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(8, 4, 8, 4);
  field_ = new QPlainTextEdit;
  field_->setObjectName(QStringLiteral("Text"));
  field_->setFrameShape(QFrame::NoFrame);
  field_->setPlaceholderText(QStringLiteral("Type here"));
  field_->setPlainText(start ? start->text() : QString());
  // Tab moves on to the next control instead of typing a tab into the text.
  field_->setTabChangesFocus(true);
  field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The field and its viewport stay unfilled so that the coloured box behind them shows through.
  field_->viewport()->setAutoFillBackground(false);
  field_->setAutoFillBackground(false);
  field_->setStyleSheet(QString());
  field_->setAttribute(Qt::WA_TranslucentBackground);
  // Set as the document's default, the centring also holds for paragraphs typed later.
  QTextOption centred = field_->document()->defaultTextOption();
  centred.setAlignment(Qt::AlignHCenter);
  field_->document()->setDefaultTextOption(centred);
  field_->moveCursor(QTextCursor::End);
  KelvoEmoji::attach(field_);
  boxLayout->addWidget(field_);
  panelLayout->addWidget(box);
  column->addWidget(panel);
  column->addSpacing(12);

  auto* swatches = new SwatchRow;
  for (QRgb colour : textSwatchColours()) {
    auto* swatch = new SwatchButton(colour);
    connect(swatch, &QAbstractButton::clicked, this, [this, colour] {
      colour_ = colour;
      refresh();
    });
    swatches->add(swatch);
    swatches_.push_back(swatch);
  }
  column->addWidget(swatches);
  column->addSpacing(8);

  auto* boxRow = new QHBoxLayout;
  auto* boxLabel = plainLabel(QStringLiteral("On a box of that colour"));
  boxLabel->setFont(theme.text.bodyLarge.font());
  boxed_ = new Switch;
  boxed_->setCheckable(true);
  boxed_->setChecked(start ? start->boxed() : false);
  boxed_->setAccessibleName(boxLabel->text());
  // Connected after the starting state is set, because refresh() during construction would run on
  // a half-built form.
  connect(boxed_, &QAbstractButton::toggled, this, [this] { refresh(); });
  boxRow->addWidget(boxLabel, 1);
  boxRow->addWidget(boxed_);
  column->addLayout(boxRow);
  column->addSpacing(8);

  auto* sizeRow = new QHBoxLayout;
  auto* glyph = plainLabel(QStringLiteral("format_size"));
  glyph->setFont(iconFont(24));
  sizeRow->addWidget(glyph);
  slider_ = new QSlider(Qt::Horizontal);
  // The slider counts in hundredths of the size factor: 50 is 0.5 and 300 is 3.0.
  slider_->setRange(50, 300);
  slider_->setAccessibleName(QStringLiteral("Size"));
  slider_->setToolTip(QString());
  // Set before the handler is connected, so size_ keeps the exact starting value. Otherwise a size
  // of 4.0 would at once be overwritten by the slider's limit of 3.0.
  slider_->setValue(static_cast<int>(std::lround(std::clamp(size_, 0.5, 3.0) * 100)));
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    size_ = value / 100.0;
    refresh();
  });
  sizeRow->addWidget(slider_, 1);
  column->addLayout(sizeRow);
  column->addSpacing(12);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  if (changing_) {
    auto* remove = textButton(QStringLiteral("Remove"), ButtonKind::Text);
    remove->setObjectName(QStringLiteral("Remove"));
    setGlyphIcon(remove, QStringLiteral("delete"), &ColorScheme::primary, 18);
    remove->setIconSize(QSize(18, 18));
    // An empty text is the answer that means removal, which sets it apart from Cancel, where there
    // is no answer at all.
    connect(remove, &QPushButton::clicked, this,
            [this] { closeRouteOf(this, TextChoice(QString(), colour_, false, 1.0)); });
    remove_ = remove;
    buttons->addWidget(remove);
  }
  buttons->addStretch(1);
  auto* cancel = textButton(QStringLiteral("Cancel"), ButtonKind::Text);
  connect(cancel, &QPushButton::clicked, this, [this] { closeRouteOf(this); });
  cancel_ = cancel;
  buttons->addWidget(cancel);
  buttons->addSpacing(8);
  auto* ok = textButton(QStringLiteral("OK"), ButtonKind::Filled);
  ok->setMinimumSize(88, 48);
  ok->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  connect(ok, &QPushButton::clicked, this, [this] {
    const TextChoice answer = choice();
    // An empty new text closes with nothing, as Cancel does. When an existing text is being
    // changed, the empty choice goes through and means removal.
    if (answer.text().isEmpty() && !changing_) {
      closeRouteOf(this);
      return;
    }
    closeRouteOf(this, answer);
  });
  ok_ = ok;
  buttons->addWidget(ok);
  column->addLayout(buttons);

  scroll_ = new FittedScrollArea(body, QMargins(16, 12, 16, 16));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);

  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    fitLines();
    // More or fewer lines can change the wanted height, so the layout around the sheet is told to
    // ask again.
    updateGeometry();
  });
  // Giving focus to the sheet puts the cursor into the text field.
  setFocusProxy(field_);
  refresh();
}

TextChoice TextEntrySheet::choice() const {
  // Trimming makes a text of nothing but spaces or line breaks count as empty when OK is pressed.
  return TextChoice(field_->toPlainText().trimmed(), colour_, boxed_->isChecked(), size_);
}

double TextEntrySheet::previewFontSize() const {
  const double title = themeOf(this).text.titleLarge.size;
  // The preview covers a narrower range than the slider. With a title size of 22 it stops growing
  // at 22 * 1.6 = 35.2, while choice() still reports a factor of 3.0.
  return (title > 0 ? title : 22) * std::clamp(size_, 0.7, 1.6);
}

QAbstractButton* TextEntrySheet::markedSwatch() const {
  for (QAbstractButton* swatch : swatches_) {
    // The cast holds because the constructor puts nothing but SwatchButtons into swatches_.
    if (static_cast<SwatchButton*>(swatch)->marked()) return swatch;
  }
  return nullptr;
}

void TextEntrySheet::setSizeFactor(double size) {
  size_ = size;
  // Without the blocker the slider's handler would write its rounded, clamped value back: 1.234
  // would become 1.23.
  const QSignalBlocker block(slider_);
  slider_->setValue(static_cast<int>(std::lround(std::clamp(size, 0.5, 3.0) * 100)));
  refresh();
}

// Brings the preview in line with the current choice. It can run any number of times, as it
// derives everything afresh and changes none of the chosen values.
void TextEntrySheet::refresh() {
  const TextChoice now = choice();
  static_cast<RoundedBox*>(box_)->setColour(now.boxed() ? QColor::fromRgba(colour_) : QColor(Qt::transparent));
  for (QAbstractButton* swatch : swatches_) {
    auto* s = static_cast<SwatchButton*>(swatch);
    s->setMarked(s->colour() == colour_);
  }
  // With the box on, the letters take the contrasting black or white, since their own colour now
  // fills the box.
  const QColor ink = QColor::fromRgba(now.ink());
  QFont font = TextStyle{}.font();
  // QFont refuses a pixel size of 0 or less, hence the floor of 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(previewFontSize()))));
  font.setWeight(QFont::DemiBold);
  field_->setFont(font);
  QPalette palette = field_->palette();
  palette.setColor(QPalette::Text, ink);
  QColor hint = ink;
  hint.setAlphaF(0.5F);
  palette.setColor(QPalette::PlaceholderText, hint);
  palette.setColor(QPalette::Base, Qt::transparent);
  field_->setPalette(palette);
  // Comes after the font is set, because the height of a line depends on it.
  fitLines();
}

void TextEntrySheet::fitLines() { fitToLines(field_, 5); }

int TextEntrySheet::heightForWidth(int width) const { return scroll_->heightForWidth(width); }

QSize TextEntrySheet::sizeHint() const { return QSize(640, heightForWidth(640)); }

QCoro::Task<std::optional<TextChoice>> askForText(const QWidget* context, std::optional<TextChoice> start) {
  // `start` is captured by copy, so the builder does not depend on this function's parameter. The
  // false leaves out the drag handle.
  auto shown = kelvoSheet<TextChoice>(context, [start] { return new TextEntrySheet(start); }, false);
  std::optional<TextChoice> answer = co_await std::move(shown);
  co_return answer;
}

}  // namespace kelvo
