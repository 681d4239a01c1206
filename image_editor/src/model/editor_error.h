// The error of the image editor: a finished sentence for the user.
#pragma once

#include <QString>

#include <stdexcept>

namespace kelvo {

class ImageEditorError : public std::runtime_error {
 public:
  explicit ImageEditorError(const QString& message) : std::runtime_error(message.toStdString()) {}
  explicit ImageEditorError(const char* message) : std::runtime_error(message) {}
  QString message() const { return QString::fromStdString(what()); }
};

}  // namespace kelvo
