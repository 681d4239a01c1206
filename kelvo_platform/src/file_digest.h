// A digest of a file's bytes, to tell by content whether two files hold
// the same.
#pragma once

#include <QString>

namespace kelvo {

// The SHA-256 of the bytes of the regular file at `path`, in hex, read in
// blocks (a file of any size, never whole in memory); empty when it cannot
// be read. Blocks: call it off the application thread.
QString digestOf(const QString& path);

}  // namespace kelvo
