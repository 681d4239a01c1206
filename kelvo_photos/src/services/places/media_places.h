// The place of each browse entry, from two sources: the places the photo
// index computed (handed over by photo search) and places read from the
// photo files themselves, kept between runs in "camera_places_v2.json".
// A change notifier on the application thread; file reading runs on
// short-lived workers.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

class MediaPlaces : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kJpegHeadBytes = 262144;

  static MediaPlaces& instance();
  // A service on a cache file of its own (tests).
  explicit MediaPlaces(QString cachePath);

  // The resolved place of an entry, or none while nothing is known of it.
  std::optional<QString> placeOf(const QString& id) const;
  // Places of index keys from photo search.
  void takeIndexed(const std::map<QString, QString>& places);
  // Reads the places of the (id, path) entries not known yet.
  QCoro::Task<void> locate(std::vector<std::pair<QString, QString>> items);
  // The share of a running `locate` that is done; none while none runs.
  std::optional<double> progress() const { return progress_; }

  // The raw place key of JPEG bytes (EXIF GPS tags 1 to 4), or "".
  static QString placeInJpeg(const QByteArray& bytes);
  // Path to raw key for the JPEG files that have a position, each read up
  // to its first 256 KiB.
  static std::map<QString, QString> placesInFiles(const QStringList& paths);

 signals:
  void changed();

 private:
  QCoro::Task<void> loadPlaces();
  void savePlacesSoon();
  void save();

  QString cachePath_;
  std::map<QString, QString> fromFiles_;
  std::map<QString, QString> fromIndex_;
  std::optional<double> progress_;
  int generation_ = 0;
  bool loaded_ = false;
  QTimer saveTimer_;
};

}  // namespace kelvo
