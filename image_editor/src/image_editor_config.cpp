/*
 * Collects the paint modes' own path builders by mode; modes without one are left out.
 */
#include "image_editor_config.h"

namespace kelvo {

StrokePathBuilders ImageEditorConfig::pathBuilders() const {
  StrokePathBuilders builders;
  for (const PaintModeSetting& setting : paintModes)
    if (setting.pathBuilder) builders[setting.mode] = setting.pathBuilder;
  return builders;
}

}  // namespace kelvo
