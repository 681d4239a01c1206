// Fills the photo editor's entrances for the camera: editPhoto, the
// camera's configuration and the filter page.
#pragma once

namespace kelvo {

// Called once by the application entry.
void attachPhotoEditor();

}  // namespace kelvo
