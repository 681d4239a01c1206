// An outlined button for black pages: white text and glyph, a 1.5-pixel
// white border at 70 % (38 % and 24 % while disabled).
#pragma once

#include <QAbstractButton>

namespace kelvo {

class OnDarkButton final : public QAbstractButton {
  Q_OBJECT
 public:
  OnDarkButton(QString glyph, QString label, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
};

}  // namespace kelvo
