#include "vedivuzave_camera_app.h"

#include "start_page.h"

#include <QLocale>
#include <QVBoxLayout>

namespace kelvo {

VedivUzaveCameraApp::VedivUzaveCameraApp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VedivUzaveCameraApp"));
  setWindowTitle(QString::fromLatin1(kTitle));
  // US English only.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StartPage(this));
}

VedivUzaveCameraApp* VedivUzaveCameraApp::run(QWidget* view) {
  auto* app = new VedivUzaveCameraApp(view);
  if (view != nullptr) {
    if (view->layout() != nullptr) view->layout()->addWidget(app);
  } else {
    app->resize(1280, 720);
  }
  app->show();
  return app;
}

}  // namespace kelvo
