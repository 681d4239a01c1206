// The camera's setting of the photo editor's face hooks: the faces page and
// the re-applying of a look where face editing provides them, and a Faces
// tool that is never offered.
#pragma once

namespace kelvo {

struct KelvoCamera {
  // Called once, by main.
  static void attachFacesToPhotoEditor();
};

}  // namespace kelvo
