// Which cameras there are and how FFmpeg opens one: V4L2 webcams and the
// desktop's sound input on Linux, DirectShow on Windows, or the synthetic
// camera (lavfi sources) that KELVO_CAMERA_SYNTHETIC selects.
#pragma once

#include "kelvo/camera/camera_service.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace kelvo::camera {

// One way to open an input: FFmpeg's input format, its URL and options.
struct InputSpec {
  QByteArray format;
  QByteArray url;
  QList<QPair<QByteArray, QByteArray>> options;
};

// The cameras there are now (runs the platform's device listing).
QList<CameraDescription> listCameras();

// The ways to open the picture of `device` at `preset`, best first.
QList<InputSpec> videoInputsFor(const QString& device, ResolutionPreset preset);

// The ways to open the sound recorded with `device`, best first.
QList<InputSpec> audioInputsFor(const QString& device);

}  // namespace kelvo::camera
