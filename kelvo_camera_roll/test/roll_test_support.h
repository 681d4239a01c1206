// A camera roll of its own for each test: its own preferences store,
// settings and bin, and an empty camera folder under the temporary home.
// `RollTest` is that alone; `MediaRollTest` adds the media service's
// fixture (a real job runner, clips made with lavfi).
#pragma once

#include "services/camera_roll.h"
#include "services/camera_settings.h"

#include "roll_fixture.h"

#include "disk_conditions.h"
#include "json_files.h"
#include "preferences.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <memory>

namespace kelvo::testing {

// A test with a scratch folder and nothing else.
class ScratchTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
};

// A folder for a preferences store on a disk of its own that fills up;
// where none can be mounted, a writer that fails as that full disk would
// stands in.
class FullStoreDisk {
 public:
  explicit FullStoreDisk(const QString& folder) : folder_(folder), disk_(folder, 256 * 1024) {}
  ~FullStoreDisk() { setAtomicByteWriterForTesting(nullptr); }
  FullStoreDisk(const FullStoreDisk&) = delete;
  FullStoreDisk& operator=(const FullStoreDisk&) = delete;

  // The store's file there.
  QString file() const { return folder_ + QStringLiteral("/preferences.json"); }
  void fill() {
    if (disk_.mounted()) return disk_.fill();
    setAtomicByteWriterForTesting([](QIODevice&, const QByteArray&) -> qint64 {
      throw std::runtime_error(std::strerror(ENOSPC));
    });
  }
  void makeRoom() {
    setAtomicByteWriterForTesting(nullptr);
    QFile::remove(folder_ + QStringLiteral("/filler"));
  }

 private:
  QString folder_;
  SmallDisk disk_;
};

template <class Base>
class RollTestOn : public Base {
 protected:
  RollTestOn() {
    QDir(cameraFolder()).removeRecursively();
    QDir(soundFolder()).removeRecursively();
    QDir().mkpath(picturesFolder());
    store = std::make_unique<Preferences>(this->scratch.file(QStringLiteral("preferences.json")));
  }
  ~RollTestOn() override {
    if (roll) run(roll->idle());
    try {
      run(store->flush());
    } catch (const std::exception&) {
      // A store made to fail.
    }
    roll.reset();
    settings.reset();
  }

  // Stores `items` as the roll before the roll is made.
  void storeRoll(const Json& items) { run(store->setString(CameraRoll::kRollKey, QString::fromStdString(items.dump()))); }
  void storeSetting(const QString& key, const QString& value) { run(store->setString(key, value)); }

  CameraRoll& makeRoll() {
    settings = std::make_unique<CameraSettings>(*store);
    roll = std::make_unique<CameraRoll>(*store, *settings, this->scratch.file(QStringLiteral("support")));
    return *roll;
  }
  CameraRoll& loadedRoll() {
    CameraRoll& made = makeRoll();
    run(made.load());
    return made;
  }

  std::vector<CameraItem> items() const { return *roll->items(); }
  QStringList paths() const {
    QStringList list;
    for (const CameraItem& item : items()) list << item.path();
    return list;
  }
  // The roll as stored.
  Json stored() const {
    const auto text = store->getString(CameraRoll::kRollKey);
    return text ? parseJson(text->toStdString()).value_or(Json()) : Json();
  }
  QStringList storedPaths() const {
    QStringList list;
    for (const Json& item : stored()) list << QString::fromStdString(item["path"].get<std::string>());
    return list;
  }

  static QString picturesFolder() { return homeFolder() + QStringLiteral("/Pictures"); }
  static QString cameraFolder() { return picturesFolder() + QStringLiteral("/Kelvo Norra"); }
  static QString soundFolder() { return homeFolder() + QStringLiteral("/Documents/camera_roll"); }
  QString inCamera(const QString& name) const { return cameraFolder() + QLatin1Char('/') + name; }

  std::unique_ptr<Preferences> store;
  std::unique_ptr<CameraSettings> settings;
  std::unique_ptr<CameraRoll> roll;
};

using RollTest = RollTestOn<ScratchTest>;
using MediaRollTest = RollTestOn<MediaTest>;

// A stored item's JSON.
inline Json storedItem(const QString& path, const char* kind, const char* takenAt, const Json& more = Json::object()) {
  Json item = {{"path", path.toStdString()}, {"name", lastComponent(path).toStdString()}, {"mime", ""}, {"kind", kind},
               {"takenAt", takenAt}};
  item.update(more);
  return item;
}

}  // namespace kelvo::testing
