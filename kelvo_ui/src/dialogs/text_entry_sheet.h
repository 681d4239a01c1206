// The text entry sheet: a short text to lay over a picture, with its
// colour, whether it sits on a box of that colour, and its size.
//
//   auto asking = askForText(this, layer.choice);
//   std::optional<TextChoice> choice = co_await std::move(asking);
//   if (!choice) return;                 // left as it was
//   if (choice->text.isEmpty()) remove(); else apply(*choice);
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QPlainTextEdit;
class QSlider;
class QAbstractButton;

namespace kelvo {

class Switch;

class TextChoice {
 public:
  TextChoice(QString text, QRgb colour, bool boxed, double size)
      : text_(std::move(text)), colour_(colour), boxed_(boxed), size_(size) {}

  const QString& text() const { return text_; }
  QRgb colour() const { return colour_; }
  bool boxed() const { return boxed_; }
  double size() const { return size_; }

  // The letters' colour: readable on the box when boxed, else the colour.
  QRgb ink() const { return boxed_ ? onColor(colour_) : colour_; }
  // Black on a colour whose relative luminance is above 0.5, else white.
  static QRgb onColor(QRgb colour);

  bool operator==(const TextChoice&) const = default;

 private:
  QString text_;
  QRgb colour_;
  bool boxed_;
  double size_;
};

// The sheet's nine colours, in their order.
const std::vector<QRgb>& textSwatchColours();

// A new text (no `start`) or a change of `start`. Answers the choice; an
// empty text removes the text being changed; nothing leaves all as it was
// (cancel, dismiss, or OK on an empty new text).
QCoro::Task<std::optional<TextChoice>> askForText(const QWidget* context, std::optional<TextChoice> start = std::nullopt);

// The sheet's content (shown by askForText).
class TextEntrySheet final : public QWidget {
  Q_OBJECT
 public:
  explicit TextEntrySheet(std::optional<TextChoice> start, QWidget* parent = nullptr);

  TextChoice choice() const;
  // The preview's letter size for the current size factor.
  double previewFontSize() const;

  QPlainTextEdit* field() const { return field_; }
  QSlider* sizeSlider() const { return slider_; }
  Switch* boxSwitch() const { return boxed_; }
  const std::vector<QAbstractButton*>& swatches() const { return swatches_; }
  QAbstractButton* okButton() const { return ok_; }
  QAbstractButton* cancelButton() const { return cancel_; }
  QAbstractButton* removeButton() const { return remove_; }
  // The swatch showing the selection border, or none.
  QAbstractButton* markedSwatch() const;

  void setSizeFactor(double size);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 private:
  void refresh();
  void fitLines();

  bool changing_;
  QRgb colour_;
  double size_;
  QWidget* scroll_ = nullptr;
  QWidget* box_ = nullptr;
  QPlainTextEdit* field_ = nullptr;
  QSlider* slider_ = nullptr;
  Switch* boxed_ = nullptr;
  std::vector<QAbstractButton*> swatches_;
  QAbstractButton* ok_ = nullptr;
  QAbstractButton* cancel_ = nullptr;
  QAbstractButton* remove_ = nullptr;
};

}  // namespace kelvo
