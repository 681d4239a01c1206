#include "ui/photo_review.h"

#include "kit_style.h"
#include "switch_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvo {

// The photo fitted whole into the room it has, centred on black.
class PhotoReview::Picture final : public QWidget {
 public:
  explicit Picture(const QImage* image, QWidget* parent) : QWidget(parent), image_(image) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (image_->isNull()) return;
    QSizeF size = image_->size();
    size.scale(this->size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *image_);
  }

 private:
  const QImage* image_;
};

namespace {

// `label` as it reads: its "&" is doubled, so the button shows it rather
// than taking it as the mark of an Alt shortcut.
QPushButton* reviewButton(const QString& label, ButtonKind kind, QWidget* parent) {
  auto* button = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
  setButtonKind(button, kind);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

void call(const std::function<void()>& handler) {
  if (handler) handler();
}

}  // namespace

PhotoReview::PhotoReview(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  view_ = new Picture(&picture_, this);
  layout->addWidget(view_, 1);

  row_ = new QWidget(this);
  auto* rowLayout = new QHBoxLayout(row_);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  switch_ = new Switch(row_);
  auto* text = new QLabel(QStringLiteral("Don't ask next time: do what I choose now"), row_);
  text->setStyleSheet(QStringLiteral("color: white"));
  rowLayout->addWidget(switch_);
  rowLayout->addWidget(text, 1);
  row_->installEventFilter(this);
  text->installEventFilter(this);
  layout->addWidget(row_);
  connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
    if (params_.onDontAsk && !params_.busy) params_.onDontAsk(checked);
  });

  auto* saves = new QHBoxLayout;
  saveAnother_ = reviewButton(QStringLiteral("Save & take another"), ButtonKind::Filled, this);
  saveBack_ = reviewButton(QStringLiteral("Save & go back"), ButtonKind::Filled, this);
  saves->addWidget(saveAnother_, 1);
  saves->addWidget(saveBack_, 1);
  layout->addLayout(saves);

  auto* others = new QHBoxLayout;
  edit_ = reviewButton(QStringLiteral("Edit this photo"), ButtonKind::Outlined, this);
  discardAnother_ = reviewButton(QStringLiteral("Discard & another"), ButtonKind::Outlined, this);
  discardBack_ = reviewButton(QStringLiteral("Discard & back"), ButtonKind::Outlined, this);
  for (QPushButton* discard : {discardAnother_, discardBack_}) {
    setButtonForeground(discard, QColor::fromRgba(0xFFF2B8B5));  // the dark scheme's error colour on black
  }
  others->addWidget(edit_, 1);
  others->addWidget(discardAnother_, 1);
  others->addWidget(discardBack_, 1);
  layout->addLayout(others);

  connect(saveAnother_, &QPushButton::clicked, this, [this] { call(params_.onSaveAnother); });
  connect(saveBack_, &QPushButton::clicked, this, [this] { call(params_.onSaveBack); });
  connect(edit_, &QPushButton::clicked, this, [this] { call(params_.onEdit); });
  connect(discardAnother_, &QPushButton::clicked, this, [this] { call(params_.onDiscardAnother); });
  connect(discardBack_, &QPushButton::clicked, this, [this] { call(params_.onDiscardBack); });
}

void PhotoReview::setParams(Params params) {
  params_ = std::move(params);
  if (params_.photo.path != shownPath_) {
    shownPath_ = params_.photo.path;
    QImageReader reader(shownPath_);
    reader.setAutoTransform(true);
    picture_ = reader.read();
    view_->update();
  }
  switch_->setChecked(params_.dontAsk);
  const bool enabled = !params_.busy;
  for (QWidget* control : {static_cast<QWidget*>(switch_), static_cast<QWidget*>(saveAnother_),
                           static_cast<QWidget*>(saveBack_), static_cast<QWidget*>(edit_),
                           static_cast<QWidget*>(discardAnother_), static_cast<QWidget*>(discardBack_)}) {
    control->setEnabled(enabled);
  }
  edit_->setVisible(params_.canEdit);
}

bool PhotoReview::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && watched != switch_) {
    if (!params_.busy && params_.onDontAsk) params_.onDontAsk(!params_.dontAsk);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvo
