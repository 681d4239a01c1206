// A label that shows its text as it is: names, messages and words from
// outside (a file called "<b>x</b>.jpg") are never read as rich text.
#pragma once

#include <QLabel>

namespace kelvo {

QLabel* plainLabel(const QString& text = QString(), QWidget* parent = nullptr);
inline QLabel* plainLabel(QWidget* parent) { return plainLabel(QString(), parent); }

}  // namespace kelvo
