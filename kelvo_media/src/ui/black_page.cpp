/*
 * Fills a page through its Window palette colour and returns an edge-to-edge column layout that
 * the page owns.
 */
#include "ui/black_page.h"

#include <QPalette>

namespace kelvo {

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
