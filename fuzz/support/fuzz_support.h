// What every fuzz target shares: a memory-backed folder for the inputs a
// reader takes by path, a home of its own (so no reader ever touches the
// user's files), and an application object.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvo::fuzz {

// The folder of this run: $KELVO_FUZZ_FOLDER when set, else a fresh folder
// under /dev/shm (the temporary folder when there is none). Made before the
// first input; removed at exit when it was made here.
const QString& folder();

// The input as bytes and as text.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
inline std::string textOf(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Writes `bytes` to `relative` under folder() (its folders made, the file
// replaced) and answers its path.
QString writeFile(const QString& relative, const QByteArray& bytes);

// Removes `relative` under folder() with everything in it.
void removeAll(const QString& relative);

}  // namespace kelvo::fuzz
