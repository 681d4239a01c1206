// The camera's setting of the photo editor's face hooks: the faces page, the
// re-applying of a stored look, and a Faces tool that is never offered (this
// build finds no faces).
#pragma once

namespace kelvo {

struct KelvoCamera {
  // Called once, by main.
  static void attachFacesToPhotoEditor();
};

}  // namespace kelvo
