#include "method_channel.h"

#include <QTimer>

namespace kelvo::engine {

void NamedMethodChannel::invokeMethod(const QString& method, const QVariant& arguments, Reply reply) {
  if (!reply) reply = [](bool, const QVariant&, const QString&) {};
  if (!handler_) {
    // Answered later, like any channel call, never inside the caller.
    QTimer::singleShot(0, [reply, method, channel = name_] {
      reply(false, {}, QStringLiteral("No implementation for %1 on channel %2").arg(method, channel));
    });
    return;
  }
  handler_(method, arguments, std::move(reply));
}

}  // namespace kelvo::engine
