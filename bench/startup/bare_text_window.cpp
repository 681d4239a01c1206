// A second reference for the start-up benchmark: the bare Qt window of the
// program's title and size, shown at once, painting the home screen's text
// and nothing else: its labels in the kit's families at the sizes and weights
// that screen uses, and its icons in the icon font at theirs. Beside the bare
// window it shows what the text alone costs Qt on the way to a first frame.
// The benchmark gives it the host's font rule (the icon font from its
// TrueType file), so it opens the same font files as the program.
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

struct Line {
  int pixels;
  int weight;  // 0: the icon font
  const char* text;
};

// The home screen's fonts, each with a text it draws in it.
constexpr Line kLines[] = {
    {16, 700, "Camera"},
    {16, 700, "Capture"},
    {14, 500, "Search / Browse Media"},
    {14, 700, "Take Video or Photos"},
    {14, 500, "Photos  Videos"},
    {12, 400, "Dates  Folders  Places  Date \u2193"},
    {12, 700, "Date \u2193"},
    {14, 400, "Search your photos"},
    {14, 500, "Save search  Load search"},
    {24, 0, "delete settings help_outline arrow_back arrow_forward"},
    {22, 0, "photo_camera photo_library"},
    {19, 0, "expand_less expand_more"},
    {18, 0, "photo videocam calendar_month folder place sort bookmark_add bookmarks"},
};

QFont fontOf(const Line& line) {
  if (line.weight == 0) {
    QFont icons(QStringLiteral("Material Icons"));
    icons.setPixelSize(line.pixels);
    return icons;
  }
  QFont font;
  font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Symbols"),
                    QStringLiteral("Noto Sans Symbols2"), QStringLiteral("Noto Color Emoji")});
  font.setPixelSize(line.pixels);
  font.setWeight(static_cast<QFont::Weight>(line.weight));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

class TextWindow final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    int y = 40;
    for (const Line& line : kLines) {
      painter.setFont(fontOf(line));
      const QString text = QString::fromUtf8(line.text);
      if (line.weight == 0) {
        // One icon at a time, as the screen draws them (the icon font has
        // no space of its own).
        int x = 24;
        for (const QString& icon : text.split(QLatin1Char(' '))) {
          painter.drawText(QPoint(x, y), icon);
          x += line.pixels + 16;
        }
      } else {
        painter.drawText(QPoint(24, y), text);
      }
      y += line.pixels + 16;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TextWindow window;
  window.setWindowTitle(QStringLiteral("Kelvo Norra Camera"));
  window.resize(1280, 720);
  window.show();
  return app.exec();
}
