// A picture file from the user's folders, opened as every outside file is
// (regular files only, never waiting on a pipe), for a QImageReader to read
// its size, its turn and its pixels. The reader tells the picture's kind by
// its contents.
#pragma once

#include "regular_file.h"

#include <QImageReader>
#include <QString>

namespace kelvo {

class PictureFile {
 public:
  explicit PictureFile(const QString& path);
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Reads nothing (an invalid size, a null picture) when the file could
  // not be opened.
  QImageReader& reader() { return reader_; }
  bool opened() const { return opened_.status == JsonReadStatus::ok; }
  // Why it could not be opened; empty for a missing file.
  const QString& error() const { return opened_.error; }

 private:
  OpenedFile opened_;
  QImageReader reader_;
};

}  // namespace kelvo
