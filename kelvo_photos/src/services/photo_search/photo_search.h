// The photo search service: reads the search settings, starts the index
// worker, keeps the index in step with the camera roll and any searched
// folders, turns new photos into stored vectors and places in the
// background, and answers free-text searches. A change notifier on the
// application thread; heavy work runs on workers and the model's threads.
#pragma once

#include "services/photo_search/outcome_slot.h"
#include "services/photo_search/photo_index_worker.h"
#include "services/photo_search/photo_search_types.h"
#include "services/photo_file.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kelvo {

class CameraRoll;
class ClipModel;
class MediaPlaces;
class Preferences;

// What the service works with; `standard()` is the application's.
struct PhotoSearchParts {
  ClipModel* model = nullptr;
  CameraRoll* roll = nullptr;
  Preferences* preferences = nullptr;
  MediaPlaces* places = nullptr;
  QString indexFolder;                  // holds "index.db"
  std::function<QString()> cameraFolder;  // not walked inside a searched folder; "" for none

  static PhotoSearchParts standard();
};

class PhotoSearch : public QObject {
  Q_OBJECT
 public:
  static inline const QString kOnKey = QStringLiteral("camera.searchOn");
  static inline const QString kPausedKey = QStringLiteral("camera.searchPaused");
  static inline const QString kFoldersKey = QStringLiteral("camera.searchFolders");
  static constexpr int kVectorBatch = 8;
  static constexpr int kPlaceBatch = 32;
  static constexpr int kMergeSlice = 2000;
  static constexpr int kRefreshDelayMs = 2000;
  // No picture file larger than this is read; such a photo is marked failed.
  static constexpr qint64 kPictureBytesLimit = ::kelvo::kPictureBytesLimit;

  static PhotoSearch& instance();
  explicit PhotoSearch(PhotoSearchParts parts);
  ~PhotoSearch() override;

  // Reads the settings (once; every call shares the first read).
  QCoro::Task<void> load();
  // Loads, listens to the window being hidden and shown (WindowLifecycle),
  // starts indexing.
  QCoro::Task<void> open();
  // Rescans the roll and indexes, 2 seconds after the last call.
  void refresh();
  void setPaused(bool paused);
  // Hits for a free-text query, best first; throws std::runtime_error
  // with the text to show.
  QCoro::Task<std::vector<PhotoHit>> search(QString text, std::optional<std::set<int>> kinds = std::nullopt);

  bool loaded() const { return loaded_; }
  bool enabled() const { return enabled_; }
  bool paused() const { return paused_; }
  bool working() const { return working_; }
  IndexCounts counts() const { return counts_; }
  std::optional<QString> problem() const { return problem_; }
  // Why the model could not be loaded at its last try (its files missing),
  // or none; no photo is indexed while it lasts.
  std::optional<QString> modelProblem() const;
  // Whether the index answers for every photo it knows: counted since the
  // service started, no scan or indexing under way, nothing left waiting.
  bool settled() const { return counted_ && scans_ == 0 && !working_ && counts_.done >= counts_.total; }

  // Picture files a folder scan lists, and how it walks (also for tests).
  static bool isPictureName(const QString& path);
  // (path, change time in ms) of the pictures below `root` (which may be a
  // link to a folder), depth first, never through a link below it, skipping
  // "$" and "." folders and `skip` (lower-cased path), and the folders below
  // it that could not be listed (the scan keeps their rows). Throws when the
  // root itself cannot be listed; the scan then keeps that folder's rows.
  struct FolderWalk {
    std::vector<std::pair<QString, std::int64_t>> found;
    std::vector<QString> unlisted;
  };
  static FolderWalk walk(const QString& root, const QString& skip);

 signals:
  void changed();
  // The index was found damaged and kept aside as `copy`; a new one is
  // being built. Each copy is told once.
  void indexKeptAside(QString copy);

 private:
  // The application window was hidden or shown again.
  void windowHidden();
  void windowShown();
  SearchFilter filter(std::optional<std::set<int>> kinds = std::nullopt, std::optional<std::int64_t> from = std::nullopt,
                      std::optional<std::int64_t> until = std::nullopt) const;
  bool shouldWork() const;
  bool mayGoOn() const;
  QCoro::Task<void> start();
  QCoro::Task<std::shared_ptr<PhotoIndexWorker>> ensureWorker();
  QCoro::Task<void> work();
  QCoro::Task<void> workSteps();
  QCoro::Task<void> keepPlaces(PlacePairs pairs);
  // The resolved place of a pending photo; none when the city list could
  // not answer (the photo stays placeless).
  QCoro::Task<std::optional<QString>> placeOf(PendingPhoto photo);
  QCoro::Task<std::optional<QString>> resolvedPlace(QString raw);
  // The index was kept aside while the service ran: everything is
  // scanned into the new one and indexed again.
  QCoro::Task<void> buildAgain();
  QCoro::Task<void> scan(bool full);
  QCoro::Task<void> scanRoll();
  QCoro::Task<void> scanFolder(QString folder);
  QCoro::Task<void> recount();
  QCoro::Task<void> readSettings();

  PhotoSearchParts parts_;
  std::shared_ptr<PhotoIndexWorker> worker_;
  std::shared_ptr<OutcomeSlot<std::shared_ptr<PhotoIndexWorker>>> workerStart_;
  std::shared_ptr<OutcomeSlot<bool>> loading_;
  bool listening_ = false;
  bool loaded_ = false;
  bool enabled_ = true;
  bool paused_ = false;
  QStringList folders_;
  std::optional<QString> problem_;
  IndexCounts counts_;
  bool working_ = false;
  bool counted_ = false;
  int scans_ = 0;
  bool shown_ = true;
  bool opened_ = false;
  bool placesTaken_ = false;
  bool started_ = false;
  bool citiesReady_ = false;
  QTimer refreshTimer_;
  std::int64_t countedAtMicros_ = 0;
};

}  // namespace kelvo
