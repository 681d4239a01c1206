/*
 * Fills the benchmark home's camera folder with numbered copies of one photo and builds the JSON
 * list that names them.
 */
#include "bench_roll.h"

#include "bench_support.h"
#include "services/camera_item.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdint>

namespace kelvo::bench {

QString storedPhotoRoll(int items, const QByteArray& bytes, bool stampFiles) {
  QDir().mkpath(cameraFolder());
  Json list = Json::array();
  const std::int64_t base = 1'700'000'000'000;
  for (int i = 0; i < items; ++i) {
    const QString path = cameraFolder() + QStringLiteral("/Kelvo %1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    // Item 3 is taken at 1,700,000,003,000 ms; the list entry below holds the same moment times
    // 1000, in microseconds.
    const std::int64_t takenMs = base + std::int64_t(i) * 1000;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    if (stampFiles) file.setFileTime(QDateTime::fromMSecsSinceEpoch(takenMs), QFileDevice::FileModificationTime);
    // Each item goes in at the front, so the last one made, the newest, leads.
    list.insert(list.begin(), CameraItem(path, lastComponent(path), QStringLiteral("image/jpeg"),
                                         CameraKind::photo, takenMs * 1000)
                                  .toJson());
  }
  return QString::fromStdString(list.dump());
}

}  // namespace kelvo::bench
