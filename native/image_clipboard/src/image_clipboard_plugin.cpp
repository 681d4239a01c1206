/*
 * Puts PNG bytes on the system clipboard as image/png and reads them back to confirm they arrived,
 * with failures thrown as std::runtime_error through the returned task.
 */
#include "kelvo/image_clipboard/image_clipboard_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <stdexcept>

namespace {

class Implementation final : public kelvo::ImageClipboardService {
 public:
  QCoro::Task<void> writePng(QByteArray png) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw std::runtime_error("there is no clipboard");
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    clipboard->setMimeData(data);  // the clipboard owns it now
    // setMimeData returns nothing, so a refusal shows up by reading the clipboard back: no data at
    // all, or bytes that differ from those given, counts as failure.
    const QMimeData* now = clipboard->mimeData();
    if (!now || now->data(QStringLiteral("image/png")) != png)
      throw std::runtime_error("the clipboard did not take the picture");
    co_return;
  }
};

}  // namespace

void KelvoImageClipboardRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::ImageClipboardService>(registrar, new Implementation());
}

namespace kelvo {
KELVO_SERVICE_EXPORT ImageClipboardService* makeImageClipboardServiceForTesting();
ImageClipboardService* makeImageClipboardServiceForTesting() { return new Implementation(); }
}  // namespace kelvo
