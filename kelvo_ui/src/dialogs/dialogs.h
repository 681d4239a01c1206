// The kit's modal dialogs, each answering as a task when it closes:
// kelvoDialog (any frame, answering what its buttons close it with),
// kelvoConfirm (yes or no), askText (one kind of text) and askNumber (a
// number within bounds). Dismissing answers nothing (kelvoConfirm: false).
//
//   auto asking = askText(this, KelvoTextKind::Plain, "Rename", "Rename", {.initial = stem, .label = "Name"});
//   std::optional<QString> name = co_await std::move(asking);
//   if (!shown) co_return;                // the screen's stillShown guard
//
// (Start the task as a named local: g++ 12 mishandles a temporary with a
// destructor inside a co_await expression.)
#pragma once

#include "dialogs/dialog_frame.h"
#include "navigation/routes.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QRegularExpressionValidator;

namespace kelvo {

class IconButton;

// Shows a modal dialog on the root navigator of `context`. The page is
// builder() when given, else a frame of icon, title, content and actions
// (made when the dialog opens). A tap outside or Escape closes it with
// nothing unless not dismissible.
struct KelvoDialogOptions {
  std::function<QWidget*()> builder;
  std::function<std::vector<QAbstractButton*>()> actions;
  QString content;
  bool dismissible = true;
  std::optional<DialogIcon> icon;
  QString title;
};

QCoro::Task<std::any> showKelvoDialog(const QWidget* context, KelvoDialogOptions options);

template <class T>
QCoro::Task<std::optional<T>> kelvoDialog(const QWidget* context, KelvoDialogOptions options) {
  auto shown = showKelvoDialog(context, std::move(options));
  std::any answer = co_await std::move(shown);
  if (const T* value = std::any_cast<T>(&answer)) co_return T(*value);
  co_return std::nullopt;
}

struct ConfirmOptions {
  QString cancelLabel = QStringLiteral("Cancel");
  QString confirmLabel = QStringLiteral("OK");
  bool destructive = false;
  QString icon;  // a glyph; empty for none
};

QCoro::Task<bool> kelvoConfirm(const QWidget* context, QString title, QString message, ConfirmOptions options = {});

enum class KelvoTextKind { Plain, Name, Message, Number, Password, Phone, Pin, PublicPin, Url };

// What a kind decides of its field.
struct TextKindTraits {
  enum class Capitalisation { None, Sentences, Words };
  Qt::InputMethodHints inputHints;
  Capitalisation capitalisation;
  QString allowed;         // the characters the field takes (a regular expression class); empty: any
  bool emojiFixer;         // the emoji presentation fixer filters the input
  bool trimmed;            // the answer is trimmed (publicPin answers its pin)
  bool autocorrect;        // autocorrection and suggestions
};
TextKindTraits textKindTraits(KelvoTextKind kind, bool decimal = false);

class PublicPinInput {
 public:
  // The characters a public pin field takes: digits only.
  static QString allowed() { return QStringLiteral("[0-9]"); }
  // "T" and the ASCII digits of `text`; empty when it has none.
  static QString pin(const QString& text);
};

// A whole value as an integer ("5", "14400"), any other in its shortest
// decimal form ("0.2").
QString numberText(double value);

// The caller's reason a trimmed text cannot be taken, shown like the
// dialog's own (the dialog stays open with the text); empty: it can.
using TextCheck = std::function<QString(const QString& trimmed)>;

struct AskTextOptions {
  bool allowEmpty = false;
  QString below;  // a note 8 under the field; empty for none
  QString hint;
  QString initial;
  QString label;
  TextCheck check;
};

struct AskNumberOptions {
  QString label;
  std::optional<double> initial;
  QString okLabel = QStringLiteral("OK");
  std::optional<double> min;
  std::optional<double> max;
  bool decimal = false;
};

// The text typed, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askText(const QWidget* context, KelvoTextKind kind, QString okLabel, QString title,
                                            AskTextOptions options = {});
// The number typed, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<double>> askNumber(const QWidget* context, QString title, AskNumberOptions options = {});

// The number answer of a text dialog in number mode (kept apart from a
// dialog closed without an answer).
struct NumberAnswer {
  double number;
};

// One text (or number) question in a dialog frame.
class KelvoTextDialog final : public QWidget {
  Q_OBJECT
 public:
  struct Settings {
    QString title;
    QString label;
    QString hint;
    QString initial;
    QString okLabel = QStringLiteral("OK");
    KelvoTextKind kind = KelvoTextKind::Plain;
    bool multiline = false;
    bool allowEmpty = false;
    QString below;
    TextCheck check;
    bool decimal = false;
    std::optional<double> min;
    std::optional<double> max;
  };

  explicit KelvoTextDialog(Settings settings, QWidget* parent = nullptr);
  ~KelvoTextDialog() override;

  // The reason the text cannot be taken, or empty.
  QString error() const;
  // The field's text as the answer takes it.
  QString trimmed() const;
  QString text() const;
  bool numberMode() const;

  QLineEdit* lineField() const { return line_; }
  QPlainTextEdit* textField() const { return lines_; }
  QAbstractButton* okButton() const { return ok_; }
  QAbstractButton* cancelButton() const { return cancel_; }
  QLabel* errorLabel() const { return errorLabel_; }
  IconButton* eyeButton() const { return eye_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeInField();
  void changed();
  void refresh();
  void ok();
  void toggleHidden();
  void fitLines();

  Settings settings_;
  KelvoDialogFrame* frame_ = nullptr;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* lines_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QLabel* prefix_ = nullptr;
  IconButton* eye_ = nullptr;
  QAbstractButton* ok_ = nullptr;
  QAbstractButton* cancel_ = nullptr;
  bool hidden_ = true;
  bool touched_ = false;
};

}  // namespace kelvo
