/*
 * Turns FFmpeg's DirectShow listing into cameras and microphone inputs. One listing holds both
 * kinds: devices that report an audio media type become microphones, the others cameras. Nothing
 * is kept between calls, so each call asks DirectShow again.
 */
#include "platform_devices.h"

#include "av_support.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace kelvo::camera {
namespace {

struct DeviceEntry {
  QString name;
  QString device;
  bool audio = false;
};

// The devices DirectShow lists (nothing when it lists none).
QList<DeviceEntry> directShowDevices() {
  registerDevices();
  QList<DeviceEntry> entries;
  const AVInputFormat* format = av_find_input_format("dshow");
  if (!format) return entries;
  AVDeviceInfoList* list = nullptr;
  if (avdevice_list_input_sources(format, nullptr, nullptr, &list) < 0 || !list) {
    avdevice_free_list_devices(&list);
    return entries;
  }
  for (int i = 0; i < list->nb_devices; ++i) {
    const AVDeviceInfo* info = list->devices[i];
    DeviceEntry entry;
    entry.device = QString::fromUtf8(info->device_name);
    // The description is the name people read, device_name the one that opens the device; without
    // a description the latter serves as both.
    entry.name = info->device_description ? QString::fromUtf8(info->device_description) : entry.device;
    for (int t = 0; t < info->nb_media_types; ++t) {
      if (info->media_types[t] == AVMEDIA_TYPE_AUDIO) entry.audio = true;
    }
    entries.append(entry);
  }
  avdevice_free_list_devices(&list);
  return entries;
}

}  // namespace

QList<CameraDescription> platformCameras() {
  QList<CameraDescription> cameras;
  for (const DeviceEntry& entry : directShowDevices()) {
    if (!entry.audio) cameras.append({entry.name, entry.device});
  }
  return cameras;
}

QList<InputSpec> platformMicrophones() {
  QList<InputSpec> ways;
  for (const DeviceEntry& entry : directShowDevices()) {
    if (!entry.audio) continue;
    // The dshow input reads the kind of device from the prefix of the name it is given, so a bare
    // device name would not open.
    InputSpec way{"dshow", "audio=" + entry.device.toUtf8(), {}};
    way.options.append(qMakePair(QByteArray("audio_buffer_size"), QByteArray("50")));  // milliseconds
    ways.append(way);
  }
  return ways;
}

}  // namespace kelvo::camera
