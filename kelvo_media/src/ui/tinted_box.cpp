#include "ui/tinted_box.h"

namespace kelvo {

QFrame* tintedBox(const QString& name, const QColor& colour) {
  auto* box = new QFrame;
  box->setObjectName(name);
  box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }").arg(name, colour.name()));
  return box;
}

}  // namespace kelvo
