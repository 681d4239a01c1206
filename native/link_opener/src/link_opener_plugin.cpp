/*
 * Hands a link to the desktop's default handler and turns a refusal into a std::runtime_error for
 * the awaiting caller.
 */
#include "kelvo/link_opener/link_opener_service.h"

#include <QDesktopServices>

#include <stdexcept>

namespace {

class Implementation final : public kelvo::LinkOpener {
 public:
  QCoro::Task<void> open(QUrl link) override {
    // A relative URL such as "notes/today.txt" is valid to QUrl yet has no scheme, so both are
    // tested.
    if (!link.isValid() || link.scheme().isEmpty()) throw std::runtime_error("that is not a link");
    if (!QDesktopServices::openUrl(link)) throw std::runtime_error("nothing on this system opens that link");
    co_return;
  }
};

}  // namespace

void KelvoLinkOpenerRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::LinkOpener>(registrar, new Implementation());
}
