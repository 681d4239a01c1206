// What a failure message shows after its "Could not …: ": the error's own
// sentence when the error is one of ours (the roll's, the trash bin's, the
// media service's, the camera's: finished sentences), else the plain
// sentence friendlyError makes of a raw or technical error.
#pragma once

#include <QString>

#include <exception>

namespace kelvo {

QString failureText(const std::exception& error);

}  // namespace kelvo
