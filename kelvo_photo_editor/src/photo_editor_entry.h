// Fills the photo editor's entrances for the camera: editPhoto and the
// camera's configuration.
#pragma once

namespace kelvo {

// Called once by the application entry.
void attachPhotoEditor();

}  // namespace kelvo
