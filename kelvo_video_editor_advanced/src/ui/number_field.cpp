/*
 * Turns typed text into a number and a number into text independently of the system's locale, and
 * builds the labelled field whose number() reads through readNumber.
 */
#include "ui/number_field.h"

#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {

// "1,5" gives 1.5, but "1,234.5" becomes "1.234.5" and gives nothing, so a comma never groups
// thousands.
std::optional<double> readNumber(const QString& text) {
  QString plain = text.trimmed();
  plain.replace(QLatin1Char(','), QLatin1Char('.'));
  bool read = false;
  const double value = QLocale::c().toDouble(plain, &read);
  if (!read || !std::isfinite(value)) return std::nullopt;
  return value;
}

// 10.26 becomes 103 tenths and prints 10.3. For -0.04 the tenths round to negative zero, which the
// comparison replaces so that "-0.0" is not shown.
QString oneDecimal(double value) {
  const double tenths = std::round(value * 10);
  return QString::number(tenths == 0 ? 0.0 : tenths / 10, 'f', 1);
}

NumberField::NumberField(const QString& label, const QString& unit, const QString& text, QWidget* parent)
    : QWidget(parent) {
  const ThemeData& theme = themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  if (!label.isEmpty()) {
    auto* title = new QLabel(label);
    title->setFont(theme.text.labelMedium.font());
    column->addWidget(title);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  field_ = new QLineEdit(text);
  field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field_->setAccessibleName(label);
  field_->setMinimumWidth(56);
  row->addWidget(field_, 1);
  unit_ = new QLabel(unit);
  unit_->setFont(theme.text.bodyMedium.font());
  row->addWidget(unit_);
  column->addLayout(row);
}

}  // namespace kelvo
