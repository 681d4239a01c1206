// The photo review panel: the photo just taken, fitted whole, with the
// "Don't ask next time" switch and the after-photo choices. A plain view:
// the capture screen does the work.
#pragma once

#include "services/captured_file.h"

#include <QImage>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace kelvo {

class ScreenPicture;
class Switch;

class PhotoReview final : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    CapturedFile photo;
    bool busy = false;
    bool canEdit = false;
    bool dontAsk = false;
    std::function<void(bool)> onDontAsk;
    std::function<void()> onSaveAnother;
    std::function<void()> onSaveBack;
    std::function<void()> onEdit;
    std::function<void()> onDiscardAnother;
    std::function<void()> onDiscardBack;
  };

  explicit PhotoReview(QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  QPushButton* saveAnotherButton() const { return saveAnother_; }
  QPushButton* saveBackButton() const { return saveBack_; }
  QPushButton* editButton() const { return edit_; }
  QPushButton* discardAnotherButton() const { return discardAnother_; }
  QPushButton* discardBackButton() const { return discardBack_; }
  Switch* dontAskSwitch() const { return switch_; }
  QWidget* dontAskRow() const { return row_; }
  // The photo as decoded for the screen.
  const QImage& picture() const;
  ScreenPicture* pictureView() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Params params_;
  ScreenPicture* view_;
  QWidget* row_;
  Switch* switch_;
  QPushButton* saveAnother_;
  QPushButton* saveBack_;
  QPushButton* edit_;
  QPushButton* discardAnother_;
  QPushButton* discardBack_;
};

}  // namespace kelvo
