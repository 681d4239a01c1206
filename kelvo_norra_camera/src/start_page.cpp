/*
 * Builds a page with the application's name as a centred title; only the point size of the label's
 * own font is changed.
 */
#include "start_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

StartPage::StartPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StartPage"));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Kelvo Norra Camera"), this);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPointSize(22);
  title->setFont(font);
  layout->addWidget(title);
}

}  // namespace kelvo
