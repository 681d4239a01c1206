// What a reader does with a stored file or value it found damaged: keeps
// it beside the original under a name that says so, before anything may
// write over it. Blocks: call it on a worker.
#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// A free name for what is kept aside from `path`:
// "<path>.unreadable-<yyyyMMdd-HHmmss>", numbered ("-2", "-3") when taken.
QString keptAsideName(const QString& path);

// Moves the damaged file at `path` to a free kept-aside name; answers that
// name, or nothing when it could not be moved.
std::optional<QString> moveAside(const QString& path);

}  // namespace kelvo
