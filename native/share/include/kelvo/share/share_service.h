// What the application sees of the share service: hands files or a text to
// the user to pass on. Linux has no system share sheet: the files are shown
// selected in the desktop's file manager (its FileManager1 interface on
// the session bus), or else their folder is opened with its default handler.
// A text becomes a UTF-8 ".txt" file in a fresh folder of the temporary
// folder, named after the text's first words, and is handed on as such.
#pragma once

#include "kelvo_share_plugin.h"
#include "kelvo/engine/sentence_error.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace kelvo {

struct SharedFile {
  QString path;
  QString mime;
};

class ShareService {
 public:
  static constexpr const char* kRegistrarName = KELVO_SHARE_REGISTRAR_NAME;
  virtual ~ShareService() = default;

  // Completes once the files were handed on; fails (SentenceError) when a
  // file is missing or nothing on this system could take them.
  virtual QCoro::Task<void> shareFiles(std::vector<SharedFile> files) = 0;
  // Completes once the text was handed on; fails (SentenceError) when it
  // cannot be written down or nothing on this system could take it.
  virtual QCoro::Task<void> shareText(QString text) = 0;
};

}  // namespace kelvo
