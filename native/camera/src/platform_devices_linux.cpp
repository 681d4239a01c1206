/*
 * Lists cameras by asking each /dev/video* node what its driver can do, and names the sound inputs
 * to try. A node becomes a camera when it opens, answers the capability query and reports picture
 * capture; a node that fails one of these is skipped without an error.
 */
#include "platform_devices.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace kelvo::camera {
namespace {

// The card name of a V4L2 node that captures pictures; nothing for the
// other nodes a webcam has (metadata, output) and for what cannot be read.
std::optional<QString> captureCardOf(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  v4l2_capability capability{};
  const bool answered = ::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
  ::close(fd);
  if (!answered) return std::nullopt;
  // capabilities describes the whole device, device_caps just the opened node. A webcam's metadata
  // node would pass the capture test below on the first set.
  const std::uint32_t caps =
      (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) return std::nullopt;
  return QString::fromUtf8(reinterpret_cast<const char*>(capability.card),
                           int(strnlen(reinterpret_cast<const char*>(capability.card), sizeof capability.card)));
}

}  // namespace

QList<CameraDescription> platformCameras() {
  QDir devices(QStringLiteral("/dev"));
  QStringList nodes = devices.entryList({QStringLiteral("video*")}, QDir::System);
  // video2 before video10.
  std::sort(nodes.begin(), nodes.end(), [](const QString& a, const QString& b) {
    // mid(5) skips "video", so video10 compares as 10.
    return a.mid(5).toInt() < b.mid(5).toInt();
  });
  QList<CameraDescription> cameras;
  for (const QString& node : nodes) {
    const QString path = devices.filePath(node);
    if (std::optional<QString> card = captureCardOf(path)) cameras.append({*card, path});
  }
  return cameras;
}

QList<InputSpec> platformMicrophones() {
  InputSpec pulse{"pulse", "default", {}};
  // At 48000 Hz with two 16-bit channels, 20 ms are 960 samples of 4 bytes.
  pulse.options.append(qMakePair(QByteArray("fragment_size"), QByteArray("3840")));  // 20 ms
  return {pulse, {"alsa", "default", {}}};
}

}  // namespace kelvo::camera
