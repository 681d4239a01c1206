// The camera settings: every "camera." preference that no other service
// keeps, read once from the preferences store, held in memory, changed by
// the setters (memory and listeners at once, the store right after) and
// stamped: a change to a shared setting sets `sharedAt` and writes it under
// "camera.sharedAt" 400 ms after the last change.
//
// A stored value of the wrong type is skipped and logged; the other keys
// are still read.
#pragma once

#include "services/camera_enums.h"
#include "services/shared_answer.h"

#include "json_files.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

class Preferences;

// A map of texts that keeps the order its keys were stored in.
template <class Value>
using OrderedMap = std::vector<std::pair<QString, Value>>;

class CameraSettings : public QObject {
  Q_OBJECT
 public:
  // The settings of the application's preferences store.
  static CameraSettings& instance();

  // Settings over another store (tests).
  explicit CameraSettings(Preferences& store, QObject* parent = nullptr);

  // The first call reads the store; every call shares that one load.
  QCoro::Task<void> load();
  bool loaded() const { return loaded_; }

  std::int64_t sharedAt() const { return sharedAt_; }
  bool external() const { return external_; }
  bool autoFolders() const { return autoFolders_; }
  const OrderedMap<QString>& folders() const { return folders_; }
  bool compact() const { return compact_; }
  bool showHidden() const { return showHidden_; }
  bool tapToShow() const { return tapToShow_; }
  bool autoHideSensitive() const { return autoHideSensitive_; }
  bool autoSave() const { return autoSave_; }
  AfterPhoto afterPhoto() const { return afterPhoto_; }
  bool confirmDiscard() const { return confirmDiscard_; }
  bool showElectricEye() const { return showElectricEye_; }
  bool faceFilters() const { return faceFilters_; }
  bool captureOpen() const { return captureOpen_; }
  CameraOnOpen onOpen() const { return onOpen_; }
  bool openCountdownOn() const { return openCountdownOn_; }
  int openCountdown() const { return openCountdown_; }
  std::optional<std::uint32_t> frameColour() const { return frameColour_; }
  int frameTransparency() const { return frameTransparency_; }
  bool dualVideo() const { return dualVideo_; }
  CameraInterfaceStyle interfaceStyle() const { return interfaceStyle_; }
  CameraSecondIcon secondIconBy() const { return secondIconBy_; }
  CameraSortBy sortBy() const { return sortBy_; }
  bool sortAscending() const { return sortAscending_; }
  const QString& photoFolder() const { return photoFolder_; }
  const QString& videoFolder() const { return videoFolder_; }
  const QString& audioFolder() const { return audioFolder_; }
  const OrderedMap<HiddenBy>& hidden() const { return hidden_; }
  const QStringList& kept() const { return kept_; }
  const QStringList& checked() const { return checked_; }

  bool isHidden(const QString& id) const { return hiddenIds_.contains(id); }

  // Setters: the field at once, then the listeners, then the write, which
  // runs on without being waited for. A change that cannot be stored puts
  // the setting back to what is stored, tells the listeners and says why
  // through notStored.
  void setSort(CameraSortBy by, bool ascending);
  void setCompact(bool on);
  void setCaptureOpen(bool on);
  void setConfirmDiscard(bool on);
  void setShowElectricEye(bool on);
  void setFaceFilters(bool on);
  void setDualVideo(bool on);
  void setOpenCountdownOn(bool on);
  void setAfterPhoto(AfterPhoto value);
  void setInterfaceStyle(CameraInterfaceStyle value);
  void setSecondIconBy(CameraSecondIcon value);
  // Clamped to 0..90.
  void setFrameTransparency(int percent);
  // Nothing removes the key. Completes when the store has it.
  QCoro::Task<void> setFrameColour(std::optional<std::uint32_t> argb);

  // The shared settings as the exchange receives them.
  Json snapshot() const;
  // Takes the known keys of a snapshot from the exchange (anything else is
  // left as it is); changes the fields only, storing and notifying nothing.
  void applySnapshot(const Json& settings);

  // Tests: the stamp's delay.
  static constexpr int kStampDelayMs = 400;

 signals:
  void changed();
  // A change could not be stored and the setting is back to what is
  // stored; `sentence` says why, for the user.
  void notStored(QString sentence);

 private:
  QCoro::Task<void> runLoad();
  void readAll();
  void readStamp();
  QCoro::Task<void> pull();
  QCoro::Task<void> writeShared();
  void listenForResume();

  // Stamps now and writes the stamp once no change came for kStampDelayMs.
  void stamp();
  static QCoro::Task<void> stampAfterDelay(QPointer<CameraSettings> self, std::uint64_t generation);
  QCoro::Task<void> writeStamp();
  // Sets `field` to `value`, tells the listeners and stores it under `key`
  // in its stored form (`stored`); `tell` false leaves the listeners to a
  // change that follows.
  template <class T, class Stored>
  void change(const char* key, T CameraSettings::*field, T value, Stored stored, bool tell = true);
  // One store of a change (the `turn`th of its key); on failure, the last
  // change of the key puts it back.
  static QCoro::Task<void> storeChange(QPointer<CameraSettings> self, QString key, std::uint64_t turn,
                                       std::optional<Json> value, std::function<void(CameraSettings&)> apply);
  void setHidden(OrderedMap<HiddenBy> hidden);

  // A key with changes on their way to the store: what the store holds for
  // it (none: no value) and how the field is set to that.
  struct Unstored {
    std::uint64_t turn = 0;
    std::optional<Json> stored;
    std::function<void(CameraSettings&)> apply;
  };
  std::map<QString, Unstored> unstored_;

  Preferences& store_;
  std::shared_ptr<SharedAnswer<bool>> loading_;
  bool resumeListener_ = false;
  std::uint64_t stampGeneration_ = 0;

  std::int64_t sharedAt_ = 0;
  bool external_ = true;
  bool autoFolders_ = true;
  OrderedMap<QString> folders_;
  bool compact_ = true;
  bool showHidden_ = false;
  bool tapToShow_ = false;
  bool autoHideSensitive_ = false;
  bool autoSave_ = true;
  AfterPhoto afterPhoto_ = AfterPhoto::saveAnother;
  bool confirmDiscard_ = true;
  bool showElectricEye_ = true;
  bool faceFilters_ = false;
  bool captureOpen_ = true;
  CameraOnOpen onOpen_ = CameraOnOpen::video;
  bool openCountdownOn_ = false;
  int openCountdown_ = 3;
  std::optional<std::uint32_t> frameColour_;
  int frameTransparency_ = 0;
  bool dualVideo_ = false;
  CameraInterfaceStyle interfaceStyle_ = CameraInterfaceStyle::simple;
  CameraSecondIcon secondIconBy_ = CameraSecondIcon::longHold;
  CameraSortBy sortBy_ = CameraSortBy::date;
  bool sortAscending_ = false;
  QString photoFolder_;
  QString videoFolder_;
  QString audioFolder_;
  OrderedMap<HiddenBy> hidden_;
  QSet<QString> hiddenIds_;
  QStringList kept_;
  QStringList checked_;
  bool loaded_ = false;
};

// The readers of "camera.folders" and "camera.hidden": a JSON object
// whose values are texts (others are turned into their JSON text); an
// empty, broken or non-object text gives an empty map; a hidden entry
// naming no member is dropped.
OrderedMap<QString> readTextMap(const Json& object);
OrderedMap<QString> parseTextMap(const QString& text);
OrderedMap<HiddenBy> hiddenFrom(const OrderedMap<QString>& texts);

}  // namespace kelvo
