// The faces page: a photo with the faces found in it, the face filter tray
// to dress them, and "Done", which draws the look onto the photo.
#pragma once

#include "face_look.h"
#include "face_picture.h"

#include <QByteArray>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kelvo {

class FaceFilterTray;
class KelvoBusyDot;

struct FacesResult {
  QByteArray photo;
  FaceLook look;
};

// The picture with the current look, fitted into the area, rounded.
class FacesPictureView final : public QWidget {
  Q_OBJECT
 public:
  explicit FacesPictureView(QWidget* parent = nullptr);
  void setPicture(std::shared_ptr<FacePicture> picture);
  // The photo shown while no picture with faces is there.
  void setPhoto(QImage photo);
  void setLook(const FaceLook& look);
  void setLoading(bool loading);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<FacePicture> picture_;
  QImage photo_;
  FaceLook look_;
  bool loading_ = true;
  KelvoBusyDot* spinner_;
};

class FacesPage final : public QWidget {
  Q_OBJECT
 public:
  FacesPage(QByteArray photo, FaceLook look, QWidget* parent = nullptr);
  ~FacesPage() override;

  // The status line: "No face found in this photo", "2 faces found · …".
  static QString statusFor(bool loading, int faces);

  const FaceLook& look() const { return look_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  QLabel* status() const { return status_; }
  FaceFilterTray* tray() const { return tray_; }
  QPushButton* doneButton() const { return done_; }

  void done();

 private:
  QCoro::Task<void> start();
  QCoro::Task<void> render();
  void setLook(FaceLook look);
  void sync();
  int faceCount() const;

  QByteArray photo_;
  FaceLook look_;
  std::shared_ptr<FacePicture> picture_;
  bool loading_ = true;
  bool busy_ = false;
  FacesPictureView* view_ = nullptr;
  QLabel* status_ = nullptr;
  FaceFilterTray* tray_ = nullptr;
  QPushButton* done_ = nullptr;
  KelvoBusyDot* doneSpinner_ = nullptr;
};

// Pushes the faces page on `context`'s navigator: the page's result, or
// nothing when the user goes back.
QCoro::Task<std::optional<FacesResult>> editFaces(const QWidget* context, QByteArray photo, FaceLook look);

}  // namespace kelvo
