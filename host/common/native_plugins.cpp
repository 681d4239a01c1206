/*
 * Walks a constant table that pairs a registrar name with an entry function, and hands each
 * function the registrar the engine gives for that name. A further service needs its header and
 * one row here; the loop stays as it is.
 */
#include "native_plugins.h"

#include "kelvo_audio_playback_plugin.h"
#include "kelvo_audio_recorder_plugin.h"
#include "kelvo_camera_plugin.h"
#include "kelvo_ffmpeg_runner_plugin.h"
#include "kelvo_file_dialogs_plugin.h"
#include "kelvo_image_clipboard_plugin.h"
#include "kelvo_link_opener_plugin.h"
#include "kelvo_onnx_runtime_plugin.h"
#include "kelvo_screen_brightness_plugin.h"
#include "kelvo_secure_storage_plugin.h"
#include "kelvo_share_plugin.h"
#include "kelvo_video_player_plugin.h"
#include "kelvo_zstd_plugin.h"

namespace kelvo::host {
namespace {

struct NativePlugin {
  // Only the pointer is kept. A constexpr table accepts only text with static storage here, so the
  // name outlives every call.
  const char* registrarName;
  void (*registerWithRegistrar)(KelvoRegistrarRef);
};

// Row order is registration order. The compiler cannot tell when a row pairs one service's name
// with another's function, so change both together.
constexpr NativePlugin kNativePlugins[] = {
    {KELVO_AUDIO_PLAYBACK_REGISTRAR_NAME, KelvoAudioPlaybackRegisterWithRegistrar},
    {KELVO_CAMERA_REGISTRAR_NAME, KelvoCameraRegisterWithRegistrar},
    {KELVO_FFMPEG_RUNNER_REGISTRAR_NAME, KelvoFfmpegRunnerRegisterWithRegistrar},
    {KELVO_FILE_DIALOGS_REGISTRAR_NAME, KelvoFileDialogsRegisterWithRegistrar},
    {KELVO_ONNX_RUNTIME_REGISTRAR_NAME, KelvoOnnxRuntimeRegisterWithRegistrar},
    {KELVO_SECURE_STORAGE_REGISTRAR_NAME, KelvoSecureStorageRegisterWithRegistrar},
    {KELVO_IMAGE_CLIPBOARD_REGISTRAR_NAME, KelvoImageClipboardRegisterWithRegistrar},
    {KELVO_AUDIO_RECORDER_REGISTRAR_NAME, KelvoAudioRecorderRegisterWithRegistrar},
    {KELVO_SCREEN_BRIGHTNESS_REGISTRAR_NAME, KelvoScreenBrightnessRegisterWithRegistrar},
    {KELVO_SHARE_REGISTRAR_NAME, KelvoShareRegisterWithRegistrar},
    {KELVO_LINK_OPENER_REGISTRAR_NAME, KelvoLinkOpenerRegisterWithRegistrar},
    {KELVO_VIDEO_PLAYER_REGISTRAR_NAME, KelvoVideoPlayerRegisterWithRegistrar},
    {KELVO_ZSTD_REGISTRAR_NAME, KelvoZstdRegisterWithRegistrar},
};

}  // namespace

// Keeps no record of earlier calls: a second call with the same engine runs every registration
// again.
void RegisterNativePlugins(KelvoEngineRef engine) {
  for (const NativePlugin& plugin : kNativePlugins) {
    plugin.registerWithRegistrar(KelvoEngineGetRegistrarForName(engine, plugin.registrarName));
  }
}

}  // namespace kelvo::host
