// What a failure message shows after its "Could not …: ": the error's own
// sentence when it carries one (a SentenceError: the roll's, the trash
// bin's, the media and camera services', the share service's), else what
// friendlyError makes of the error's text: a short plain text as it
// stands, a raw or technical one as a plain general sentence.
#pragma once

#include "kelvo/engine/sentence_error.h"

#include <QString>

#include <exception>

namespace kelvo {

QString failureText(const std::exception& error);

}  // namespace kelvo
