// The paths a job hands FFmpeg, which its log may print anywhere: its
// inputs, the files its join lists name, and its output (for a numbered
// pattern, also the folder the pictures go to, since FFmpeg names each
// picture it writes).
#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// Reads the join lists among the inputs: call it off the application
// thread, while those lists are there.
QStringList pathsHandedTo(const QStringList& arguments);

}  // namespace kelvo
