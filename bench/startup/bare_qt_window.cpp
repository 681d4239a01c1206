// The reference for the start-up benchmark: a bare Qt Widgets window of the
// program's title and size, shown at once.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Kelvo Norra Camera"));
  window.resize(1280, 720);
  window.show();
  return app.exec();
}
