// A named method channel: calls go to the handler native code set, or fail
// as not implemented when there is none.
#pragma once

#include "kelvo/engine/engine_context.h"

namespace kelvo::engine {

class NamedMethodChannel final : public MethodChannel {
 public:
  explicit NamedMethodChannel(QString name) : name_(std::move(name)) {}
  QString name() const override { return name_; }
  void invokeMethod(const QString& method, const QVariant& arguments, Reply reply) override;
  void setHandler(Handler handler) override { handler_ = std::move(handler); }

 private:
  QString name_;
  Handler handler_;
};

}  // namespace kelvo::engine
