/*
 * Builds a fixed-height bar in two given colours, whose Back button pops the page through its
 * navigator, and sets up the black column layout that full pages start from.
 */
#include "ui/media_app_bar.h"

#include "icon_button.h"
#include "navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace kelvo {

MediaAppBar::MediaAppBar(const QString& title, QWidget* titleWidget, const QColor& background,
                         const QColor& foreground, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(kHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::WindowText, foreground);
  setPalette(palette);
  setAccessibleName(title);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 16, 0);
  row->setSpacing(8);
  auto* back = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
  back->setObjectName(QStringLiteral("back"));
  back->setForeground(foreground);
  // The navigator is looked up at the click, so the bar can be built before its page is in one;
  // without one the click does nothing.
  connect(back, &QAbstractButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) (void)navigator->maybePop();
  });
  row->addWidget(back);
  if (titleWidget) {
    titleWidget->setParent(this);
    row->addWidget(titleWidget, 1);
  } else {
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("title"));
    QFont font = label->font();
    font.setPixelSize(22);
    label->setFont(font);
    label->setPalette(palette);
    row->addWidget(label, 1);
  }
}

// `page` must not have a layout yet: Qt refuses a second one, and the returned column would then
// lay out nothing.
QVBoxLayout* blackPageColumn(QWidget* page) {
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, Qt::black);
  page->setPalette(palette);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

}  // namespace kelvo
