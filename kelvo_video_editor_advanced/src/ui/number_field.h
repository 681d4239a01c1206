// The media editor's small number fields: a label over a compact field
// with a unit after it and a decimal keyboard, and the one way both of its
// screens read a number typed there.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace kelvo {

// The text trimmed, every "," read as ".", parsed as a decimal number;
// nothing when it does not parse or is not finite.
std::optional<double> readNumber(const QString& text);

// A number with exactly one decimal: 10.3, 0.2.
QString oneDecimal(double value);

class NumberField final : public QWidget {
  Q_OBJECT
 public:
  // `label` may be empty (no label above the field).
  NumberField(const QString& label, const QString& unit, const QString& text, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  QLabel* unitLabel() const { return unit_; }
  std::optional<double> number() const { return readNumber(field_->text()); }

 private:
  QLineEdit* field_;
  QLabel* unit_;
};

}  // namespace kelvo
