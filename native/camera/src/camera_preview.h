// The live preview of one camera: paints the newest picture, fitted whole
// and centred on black.
#pragma once

#include "kelvo_engine_plugin.h"
#include "preview_source.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace kelvo::camera {

// Exported so that tests and benchmarks can watch what it paints.
class KELVO_SERVICE_EXPORT CameraPreview : public QWidget {
  Q_OBJECT

 public:
  CameraPreview(std::shared_ptr<PreviewSource> source, QWidget* parent = nullptr);

 signals:
  // A picture was painted; when it was captured (steady microseconds).
  void painted(std::int64_t capturedMicros);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<PreviewSource> source_;
};

}  // namespace kelvo::camera
