// The screen on which the user changes the camera and burst settings: a
// scrolling list of fold cards (Interface, Dual video, Experimental face
// filters, After a photo, Photo burst, and the permissions and transcriber
// cards when their hooks are set). Every change of the camera settings
// rebuilds it; the camera controls do nothing until the settings have
// loaded, the burst rows act at once.
#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace kelvo {

class BurstSettings;
class CameraSettings;
class KelvoFoldCard;
class KelvoStepSlider;
class KelvoValueSlider;

class CameraSettingsPage final : public QWidget {
  Q_OBJECT
 public:
  explicit CameraSettingsPage(QWidget* parent = nullptr);
  // Over other settings objects (tests).
  CameraSettingsPage(CameraSettings& settings, BurstSettings& burst, QWidget* parent = nullptr);

  // The cards shown, in order, and one by its id; their summaries.
  const std::vector<KelvoFoldCard*>& cards() const { return cards_; }
  const std::vector<QString>& cardIds() const { return cardIds_; }
  QString summary(const QString& id) const;
  // The list's items in order (cards in their margins, hooked cards).
  std::vector<QWidget*> items() const;
  bool customColour() const { return customColour_; }
  std::optional<bool> dualSupported() const { return dualSupported_; }
  KelvoStepSlider* transparencyRow() const { return transparency_; }
  KelvoValueSlider* hueSlider() const { return hue_; }

 private:
  void scheduleRebuild();
  void rebuild();
  QWidget* interfaceCard();
  std::vector<QWidget*> frameRows();
  QWidget* dualCard();
  QWidget* faceFiltersCard();
  QWidget* afterPhotoCard();
  QWidget* burstCard();
  QWidget* card(std::vector<QWidget*> rows, const QString& icon, const QString& id, const QString& summary,
                const QString& title);

  void pick(std::uint32_t argb);
  void setDual(bool on);
  void openArchives();

  static QCoro::Task<void> askDualSupport(QPointer<CameraSettingsPage> page);
  static QCoro::Task<void> turnDualOn(QPointer<CameraSettingsPage> page);
  static QCoro::Task<void> runPickAfterPhoto(QPointer<CameraSettingsPage> page);
  static QCoro::Task<void> runPickBurstLength(QPointer<CameraSettingsPage> page);
  static QCoro::Task<void> runPickBurstSource(QPointer<CameraSettingsPage> page);
  // Rebuilds once a burst setter has completed.
  static QCoro::Task<void> afterBurstChange(QPointer<CameraSettingsPage> page, QCoro::Task<void> change);

  CameraSettings& settings_;
  BurstSettings& burst_;
  bool customColour_ = false;
  std::optional<bool> dualSupported_;
  bool askingDual_ = false;
  bool rebuildPending_ = false;
  bool rebuildAfterDrag_ = false;

  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  std::vector<KelvoFoldCard*> cards_;
  std::vector<QString> cardIds_;
  std::map<QString, QString> summaries_;
  KelvoStepSlider* transparency_ = nullptr;
  KelvoValueSlider* hue_ = nullptr;
};

}  // namespace kelvo
