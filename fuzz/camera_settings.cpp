// The camera settings' stored maps ("camera.folders", "camera.hidden") and
// a snapshot from the settings exchange.
#include "fuzz_support.h"

#include "json_files.h"
#include "preferences.h"
#include "services/camera_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both objects are made once and kept for the whole run, so a snapshot meets whatever state
  // earlier inputs left in them.
  static kelvo::Preferences* store =
      new kelvo::Preferences(kelvo::fuzz::folder() + QStringLiteral("/settings/preferences.json"));
  static kelvo::CameraSettings* settings = new kelvo::CameraSettings(*store);
  // Invalid UTF-8 turns into replacement characters here, so the JSON parser below gets
  // well-formed text, not the raw bytes.
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  (void)kelvo::hiddenFrom(kelvo::parseTextMap(text));
  if (const std::optional<kelvo::Json> snapshot = kelvo::parseJson(text.toStdString())) {
    (void)kelvo::readTextMap(*snapshot);
    settings->applySnapshot(*snapshot);
    (void)settings->snapshot();
  }
  return 0;
}
