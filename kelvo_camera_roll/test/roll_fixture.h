// What the camera roll's tests share: a real FFmpeg job runner published
// as the service, clips made with lavfi, small files, and a store of their
// own.
#pragma once

#include "test_support.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable Qt texts in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace kelvo::testing {

// Publishes a real job runner for the whole program (once).
void useRealFfmpeg();

// Runs ffmpeg with the arguments; answers whether it succeeded.
bool runFfmpeg(const QStringList& arguments);
// A clip of testsrc2 of `seconds` at `path` (mpeg4, 160x120, no sound).
QString makeClip(const QString& path, double seconds);
// A file holding `bytes`.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

}  // namespace kelvo::testing
