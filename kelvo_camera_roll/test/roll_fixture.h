// What the camera roll's tests share beyond the media service's test
// fixture (a real job runner, clips made with lavfi, readable Qt texts):
// small files written and read back.
#pragma once

#include "media_fixture.h"

#include <QByteArray>
#include <QString>

namespace kelvo::testing {

// A file holding `bytes`, its folders made.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

}  // namespace kelvo::testing
