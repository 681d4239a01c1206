// Fills the camera's hook to the simple video editor.
#pragma once

namespace kelvo {

// Sets VideoEditHooks::editVideo to the editor's entrance.
void attachVideoEditor();

}  // namespace kelvo
