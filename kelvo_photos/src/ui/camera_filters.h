// The browse section's filter set: the chosen months, folders and places
// and whether only dual videos show. Immutable, changed by copying; each
// set keeps the order its members were added in. Its JSON form, stored in
// the search state and in each saved search:
//   {"months": [202403], "folders": ["roll"], "places": [""], "dualOnly": true}
// with "dualOnly" present only when on. Also the Sort chip's text.
#pragma once

#include "services/camera_browse.h"
#include "services/camera_enums.h"

#include "json_files.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

class MediaPlaces;

class CameraFilters {
 public:
  // The one folder of the system: the camera roll.
  static inline const QString kRollFolder = QStringLiteral("roll");

  CameraFilters() = default;
  CameraFilters(std::vector<int> months, std::vector<QString> folders, std::vector<QString> places, bool dualOnly);

  bool dualOnly() const { return dualOnly_; }
  const std::vector<int>& months() const { return months_; }
  const std::vector<QString>& folders() const { return folders_; }
  const std::vector<QString>& places() const { return places_; }

  // Never fails: what does not read as its member is left out.
  static CameraFilters fromJson(const Json& value);
  Json toJson() const;

  struct Changes {
    std::optional<bool> dualOnly;
    std::optional<std::vector<int>> months;
    std::optional<std::vector<QString>> folders;
    std::optional<std::vector<QString>> places;
  };
  CameraFilters copyWith(Changes changes) const;

  // Some month, folder or place is chosen, or dual videos only.
  bool any() const;
  // Whether the entry passes every part of the set; its place comes from
  // `places` (the process-wide one unless given).
  bool passes(const CameraEntry& entry) const;
  bool passes(const CameraEntry& entry, const MediaPlaces& places) const;

  friend bool operator==(const CameraFilters& a, const CameraFilters& b) {
    return a.dualOnly_ == b.dualOnly_ && a.months_ == b.months_ && a.folders_ == b.folders_ &&
           a.places_ == b.places_;
  }

 private:
  std::vector<int> months_;
  std::vector<QString> folders_;
  std::vector<QString> places_;
  QSet<int> monthSet_;
  bool dualOnly_ = false;
};

// "Date ↓", "Size ↑", "File name ↓" ...
QString sortLabel(CameraSortBy by, bool ascending);

}  // namespace kelvo
