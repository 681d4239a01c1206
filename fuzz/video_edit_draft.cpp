// The short-video editor's "video_edit" draft: the edit it restores on
// videos of a few lengths, its FFmpeg shape chain, its captions drawn as
// the preview and the render draw them (a stored size must not ask for a
// giant font), and a draft of that edit that restores the same edit.
#include "fuzz_support.h"

#include "json_files.h"
#include "services/video_edit_state.h"
#include "ui/text_layer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace {

// Text is drawn only under a GUI application (offscreen here): one takes
// the place of the plain application the shared set-up made.
void needGuiApplication() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) return;
  delete QCoreApplication::instance();
  static int argc = 1;
  static char name[] = "fuzz_video_edit_draft";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

void drawCaptions(const kelvo::VideoEdit& edit) {
  if (edit.texts.empty()) return;
  needGuiApplication();
  QImage picture(160, 90, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  kelvo::drawCaptions(painter, QSizeF(picture.size()), edit.texts);
}

}  // namespace

// Qt's font database keeps fontconfig's configuration and caches for the
// whole process: not a leak of the reader under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> draft = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!draft) return 0;
  for (const std::int64_t lengthMs : {std::int64_t(0), std::int64_t(1), std::int64_t(61234), std::int64_t(1) << 40}) {
    const kelvo::VideoEdit edit = kelvo::editFromDraft(*draft, lengthMs);
    (void)kelvo::shapeChain(edit);
    (void)kelvo::editChanged(edit, lengthMs);
    (void)kelvo::editRemade(edit, lengthMs);
    if (lengthMs == 0) drawCaptions(edit);
    if (kelvo::editFromDraft(kelvo::draftOf(edit), lengthMs) != edit) std::abort();
  }
  return 0;
}
