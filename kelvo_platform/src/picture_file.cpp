/*
 * Opens a picture file and connects it to its reader.
 */
#include "picture_file.h"

#include "picture_bound.h"

namespace kelvo {

PictureFile::PictureFile(const QString& path) : opened_(openRegularFile(path)) {
  boundPictureDecoding();
  // The reader only borrows the file; opened_, declared first, outlives it.
  if (opened_.file) reader_.setDevice(opened_.file.get());
}

}  // namespace kelvo
