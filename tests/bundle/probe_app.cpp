// A stand-in application: writes what the engine handed it (arguments,
// registered services, whether it has a view) and what Qt runs on (its
// platform, its layout direction) to the file named by
// KELVO_PROBE_OUT, then shows a page like the real application.
#include "kelvo/engine/engine_context.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>

#include <nlohmann/json.hpp>

extern "C" __attribute__((visibility("default"))) void kelvo_application_main(kelvo::EngineContext* context) {
  nlohmann::ordered_json report;
  report["arguments"] = context->arguments();
  report["services"] = context->registeredServices();
  report["view"] = context->view() != nullptr;
  report["assets"] = context->assetsFolder().toStdString();
  // What options of Qt's own would change.
  report["platform"] = QGuiApplication::platformName().toStdString();
  report["rightToLeft"] = QGuiApplication::isRightToLeft();
  QFile out(qEnvironmentVariable("KELVO_PROBE_OUT"));
  if (out.open(QIODevice::WriteOnly)) out.write(QByteArray::fromStdString(report.dump()));
  if (context->view() && context->view()->layout()) {
    context->view()->layout()->addWidget(new QLabel(QStringLiteral("probe"), context->view()));
  }
}
