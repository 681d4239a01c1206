/*
 * Lists the cameras under distinct names and turns a device and a preset into an ordered list of
 * ways for FFmpeg to open it. The environment variable is read anew on each call, and while it is
 * set the list holds the synthetic camera alone. The device string from the list is what later
 * selects between lavfi sources and the platform's capture format.
 */
#include "camera_devices.h"

#include "platform_devices.h"

#include <QSet>
#include <QSize>

namespace kelvo::camera {
namespace {

constexpr auto kSyntheticDevice = "synthetic";
constexpr auto kSyntheticName = "Synthetic camera";
constexpr int kFramesPerSecond = 30;

// "" (no synthetic camera), "1", "nomicrophone" or "unplugs".
QByteArray syntheticMode() { return qgetenv("KELVO_CAMERA_SYNTHETIC"); }

// For max the answer is a default QSize, which is not valid; videoInputsFor tests isValid to tell
// "no size asked" from a real one.
QSize sizeOf(ResolutionPreset preset) {
  switch (preset) {
    case ResolutionPreset::low: return {320, 240};
    case ResolutionPreset::medium: return {640, 480};
    case ResolutionPreset::high: return {1280, 720};
    case ResolutionPreset::veryHigh: return {1920, 1080};
    case ResolutionPreset::ultraHigh: return {3840, 2160};
    case ResolutionPreset::max: break;
  }
  return {};
}

QByteArray sizeText(QSize size) { return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()); }

#ifdef _WIN32
constexpr auto kVideoFormat = "dshow";
#else
constexpr auto kVideoFormat = "v4l2";
#endif

}  // namespace

QList<CameraDescription> listCameras() {
  QList<CameraDescription> cameras;
  if (!syntheticMode().isEmpty()) {
    cameras.append({QString::fromLatin1(kSyntheticName), QString::fromLatin1(kSyntheticDevice)});
    return cameras;
  }
  QSet<QString> names;
  for (const CameraDescription& camera : platformCameras()) {
    // A camera whose name is blank is shown under its device string, so no entry is empty unless
    // both are.
    const QString name = camera.name.trimmed().isEmpty() ? camera.device : camera.name.trimmed();
    // Two webcams of one model: the list must still tell them apart.
    QString unique = name;
    // Three cameras named "Webcam" become "Webcam", "Webcam (2)" and "Webcam (3)". Testing against
    // the names already given also passes over a number that an earlier camera carries in its own
    // name.
    for (int n = 2; names.contains(unique); ++n) unique = QStringLiteral("%1 (%2)").arg(name).arg(n);
    names.insert(unique);
    cameras.append({unique, camera.device});
  }
  return cameras;
}

QList<InputSpec> videoInputsFor(const QString& device, ResolutionPreset preset) {
  QSize size = sizeOf(preset);
  const QByteArray rate = QByteArray::number(kFramesPerSecond);
  if (device == QLatin1String(kSyntheticDevice)) {
    if (!size.isValid()) size = {1280, 720};
    // realtime paces the generated pictures like a camera's.
    // "unplugs": the pictures end after two seconds, as when a webcam is pulled out.
    const QByteArray duration = syntheticMode() == "unplugs" ? ":duration=2" : "";
    // With the preset low this gives "testsrc2=size=320x240:rate=30,realtime".
    return {{"lavfi", "testsrc2=size=" + sizeText(size) + ":rate=" + rate + duration + ",realtime", {}}};
  }
  QList<InputSpec> ways;
#ifdef _WIN32
  const QByteArray url = "video=" + device.toUtf8();
  const QList<QPair<QByteArray, QByteArray>> common{qMakePair(QByteArray("rtbufsize"), QByteArray("64M"))};
#else
  const QByteArray url = device.toUtf8();
  const QList<QPair<QByteArray, QByteArray>> common;
#endif
  if (size.isValid()) {
    // Large pictures come compressed from most webcams; raw ones where not.
    auto sized = common;
    sized.append(qMakePair(QByteArray("video_size"), sizeText(size)));
    sized.append(qMakePair(QByteArray("framerate"), rate));
    auto compressed = sized;
#ifdef _WIN32
    compressed.append(qMakePair(QByteArray("vcodec"), QByteArray("mjpeg")));
#else
    compressed.append(qMakePair(QByteArray("input_format"), QByteArray("mjpeg")));
#endif
    ways.append({kVideoFormat, url, compressed});
    ways.append({kVideoFormat, url, sized});
  }
  // The last way asks for no size or rate, so a camera that refuses both sized ways can still open
  // in its own default mode. For max it is the only way in the list.
  ways.append({kVideoFormat, url, common});
  return ways;
}

QList<InputSpec> audioInputsFor(const QString& device) {
  if (device == QLatin1String(kSyntheticDevice)) {
    // lavfi knows no filter of this name, so opening it fails and the missing microphone takes the
    // ordinary error path.
    if (syntheticMode() == "nomicrophone") return {{"lavfi", "no-microphone-here", {}}};
    return {{"lavfi", "sine=frequency=440:sample_rate=48000,arealtime", {}}};
  }
  // The device is not used here: the platform's microphones are offered alike for whichever real
  // camera was chosen.
  return platformMicrophones();
}

}  // namespace kelvo::camera
