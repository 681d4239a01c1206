// The buttons of the black crop page: the outlined button (white text and
// glyph, a 1.5-pixel white border at 70 %, 38 % and 24 % while disabled),
// the round filled glyph button, and the filled green "OK" pill.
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

// A white disc of `size` with a dark glyph in it.
class RoundGlyphButton final : public QAbstractButton {
  Q_OBJECT
 public:
  RoundGlyphButton(QString glyph, int size, QWidget* parent = nullptr);
  void setGlyph(QString glyph);
  const QString& glyph() const { return glyph_; }
  QSize sizeHint() const override { return QSize(size_, size_); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
  int size_;
};

// A filled pill of `fill` with a white glyph and a bold label.
class FilledPill final : public QAbstractButton {
  Q_OBJECT
 public:
  FilledPill(QString glyph, QString label, QColor fill, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
  QColor fill_;
};

}  // namespace kelvo
