// The application's first page: the app bar ("Camera", the trash button
// with its count, the settings button), then one scrolling list: the
// Capture card with its button, and the browse section. At its
// start it loads the camera roll (then looks at the disk again) and the
// camera settings.
#pragma once

#include "json_files.h"
#include "services/camera_item.h"

#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QScrollArea;

namespace kelvo {

class CameraRoll;
class CameraSettings;
class CameraTrashButton;
class KelvoAppBar;
class Preferences;
class KelvoPanel;
class TakenItems;
class MediaBrowsing;
class PhotoSearch;
class TapArea;

class CameraPage final : public QWidget {
  Q_OBJECT
 public:
  // `picture` is the Capture button's picture.
  explicit CameraPage(QPixmap picture, QWidget* parent = nullptr);
  // The same over another roll and settings (tests, benchmarks); the photo
  // search is `search` (none: no search box).
  CameraPage(QPixmap picture, CameraRoll& roll, CameraSettings& settings, Preferences& store,
             PhotoSearch* search = nullptr, QWidget* parent = nullptr);

  // The home screen's own step of reopening a remembered screen: the
  // capture screen; everything else goes on to the taken items.
  QCoro::Task<bool> reopenOne(Json screen);

  ~CameraPage() override;

  TakenItems& taken() const { return *taken_; }
  KelvoAppBar* appBar() const { return bar_; }
  CameraTrashButton* trashButton() const { return trash_; }
  KelvoPanel* captureCard() const { return captureCard_; }
  TapArea* captureButton() const { return captureButton_; }
  // The browse section under the Capture card.
  MediaBrowsing* list() const { return browsing_; }
  QScrollArea* scroller() const { return scroller_; }

  // Completes once the start-up loads have ended.
  QCoro::Task<void> started();

  inline static const char* const kCaptureLabel = "Kelvo Norra Camera: take a photo or a video";

 private:
  QWidget* captureButtons(const QPixmap& picture);
  void capture();
  void refresh();
  static QCoro::Task<void> start(CameraPage* page, CameraRoll* roll, CameraSettings* settings);
  static QCoro::Task<void> reopenAfterFirstFrame(CameraPage* page);
  static QCoro::Task<void> captureNow(CameraPage* page);
  // Brings back recordings that were interrupted and says so.
  static QCoro::Task<void> recoverPieces(CameraPage* page);
  static QCoro::Task<void> fileRecovered(QPointer<TakenItems> taken, CameraRoll* roll, QString path,
                                         QDateTime startedAt);
  static QCoro::Task<void> autoSaveIfThere(QPointer<TakenItems> taken, CameraItem item);

  TakenItems* taken_;
  KelvoAppBar* bar_ = nullptr;
  CameraTrashButton* trash_ = nullptr;
  KelvoPanel* captureCard_ = nullptr;
  TapArea* captureButton_ = nullptr;
  MediaBrowsing* browsing_ = nullptr;
  QScrollArea* scroller_ = nullptr;
  bool started_ = false;
};

}  // namespace kelvo
