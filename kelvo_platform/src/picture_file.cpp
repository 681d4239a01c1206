#include "picture_file.h"

namespace kelvo {

PictureFile::PictureFile(const QString& path) : opened_(openRegularFile(path)) {
  if (opened_.file) reader_.setDevice(opened_.file.get());
}

}  // namespace kelvo
