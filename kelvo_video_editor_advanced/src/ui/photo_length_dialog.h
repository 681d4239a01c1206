// The dialog that asks, when photos are added, how long each one shows, or
// whether they share the time until the end of the video or sound. It
// answers the seconds per photo, or -1 for until the end.
#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kelvo {

class KelvoDialogFrame;
class NumberField;

class PhotoLengthDialog final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kUntilTheEnd = -1.0;

  // `fills` names what the photos can fill, as the page words it ("the video").
  PhotoLengthDialog(int photos, const QString& fills, QWidget* parent = nullptr);

  // The answer Next closes with, or nothing while it is not valid.
  std::optional<double> answer() const;
  bool untilTheEnd() const { return untilTheEnd_; }

  KelvoDialogFrame* frame() const { return frame_; }
  QRadioButton* lengthChoice() const { return forLength_; }
  QRadioButton* untilChoice() const { return untilEnd_; }
  NumberField* secondsField() const { return seconds_; }
  QLabel* errorLabel() const { return error_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* cancelButton() const { return cancel_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void next();

  bool untilTheEnd_ = false;
  KelvoDialogFrame* frame_ = nullptr;
  QRadioButton* forLength_ = nullptr;
  QRadioButton* untilEnd_ = nullptr;
  NumberField* seconds_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Shows the dialog; answers the seconds per photo, -1 for until the end, or
// nothing when cancelled or dismissed.
QCoro::Task<std::optional<double>> askPhotoLength(const QWidget* context, int photos, QString fills);

}  // namespace kelvo
