// A switch of the desktop's colour scheme while the program runs reaches
// every screen a user can reach, at once: the program is started with a
// stack of screens open over the home screen (as a user left it), and on
// each, from the top down, the scheme is switched and the screen's pixels
// are read against the new theme: its page in the new surface colour with
// text in the new text colour, and no area left in the old theme's
// surfaces. The black screens stay black, their disabled controls seen.
#include "bundle_copy.h"
#include "desktop_portal.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include "look/theme.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvo::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);
const QString kSupport = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
const QString kFolder = QStringLiteral("/Pictures/Kelvo Norra");
// The photo's one colour: nothing the program draws is this magenta.
const QColor kPhoto(200, 40, 200);
// The trashed photo's colour.
const QColor kTrashed(40, 200, 200);
const QColor kBlack(0, 0, 0);
// A white control faded to 38 % on black: how a disabled control of the
// black screens reads, in both themes.
const QColor kFadedWhite(97, 97, 97);

const ThemeData& themeOf(const char* scheme) {
  return QByteArray(scheme) == "dark" ? AppTheme::dark() : AppTheme::light();
}
const char* otherThan(const char* scheme) { return QByteArray(scheme) == "dark" ? "light" : "dark"; }

// How many pixels of each colour `shot` holds (every other pixel of every
// other row counted), pictures aside: neither a strong colour nor the black
// a picture is shown on.
QHash<QRgb, int> plainColours(const QImage& shot) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) {
      const QColor pixel = shot.pixelColor(x, y);
      if (!saturated(pixel) && !closeTo(pixel, kBlack, 3)) counts[pixel.rgb()] += 4;
    }
  return counts;
}

QColor mostCommon(const QHash<QRgb, int>& counts) {
  QRgb best = 0;
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), best = it.key();
  return QColor::fromRgb(best);
}

// The colours of the areas of one plain colour (a row, a card, a bar), in
// order.
std::vector<QRgb> areasOf(const QHash<QRgb, int>& counts) {
  std::vector<QRgb> areas;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() >= 8000) areas.push_back(it.key());
  std::sort(areas.begin(), areas.end());
  return areas;
}

std::string named(const QColor& colour) { return colour.name().toStdString(); }

// A look at a screen in the theme `now`; `before` holds the colours of its
// areas seen in the other theme before the switch (none before a switch).
struct Look {
  const QImage& shot;
  const QHash<QRgb, int>& colours;
  const ThemeData& now;
  const std::vector<QRgb>& before;
};
// What a look finds wrong; empty when nothing.
using Check = std::function<std::string(const Look&)>;

// A screen of the theme: its page in the surface colour, text in the text
// colour, and no area left in a colour it had before the switch that is no
// colour of the new theme.
std::string themed(const Look& look) {
  const ColorScheme& n = look.now.scheme;
  const QColor seen = mostCommon(look.colours);
  if (!closeTo(seen, n.surface, 3)) return "the page is " + named(seen) + ", not the surface " + named(n.surface);
  if (pixelsNear(look.shot, n.onSurface, {}, 16) < 30) return "no text in " + named(n.onSurface);
  const std::vector<QColor> mine = {n.surface, n.surfaceDim, n.surfaceBright, n.surfaceContainerLowest,
                                    n.surfaceContainerLow, n.surfaceContainer, n.surfaceContainerHigh,
                                    n.surfaceContainerHighest, n.onSurface, n.onSurfaceVariant, n.outline,
                                    n.outlineVariant, n.secondaryContainer, n.inverseSurface};
  const auto near = [](const QColor& colour, const auto& colours, int tolerance) {
    return std::any_of(colours.begin(), colours.end(),
                       [&](const auto& other) { return closeTo(colour, QColor(other), tolerance); });
  };
  for (const QRgb area : areasOf(look.colours)) {
    const QColor colour = QColor::fromRgb(area);
    if (near(colour, look.before, 2) && !near(colour, mine, 3))
      return std::to_string(look.colours.value(area)) + " pixels keep " + named(colour) + " from before the switch";
  }
  return {};
}

// A black screen (its picture aside): none of either theme's surfaces over
// an area, and its white controls seen.
std::string black(const Look& look) {
  for (const ThemeData* theme : {&AppTheme::light(), &AppTheme::dark()})
    for (const QColor& surface : {theme->scheme.surface, theme->scheme.surfaceContainerLow}) {
      const int left = pixelsNear(look.shot, surface, {}, 2);
      if (left > 1500) return std::to_string(left) + " pixels in a theme's surface " + named(surface);
    }
  if (pixelsNear(look.shot, Qt::white, {}, 30) < 30) return "no white control";
  if (pixelsNear(look.shot, kBlack, {}, 3) < 5000) return "no black";
  return {};
}

// A disabled control of the black screen reads in `area`.
Check fadedIn(std::function<QRect(const QImage&)> area, Check first) {
  return [area = std::move(area), first = std::move(first)](const Look& look) {
    if (std::string problem = first(look); !problem.empty()) return problem;
    const int faded = pixelsNear(look.shot, kFadedWhite, area(look.shot), 14);
    return faded >= 12 ? std::string() : "the disabled control shows " + std::to_string(faded) + " faded pixels";
  };
}

// The program on a roll of a photo (newest), a video and a sound, with the
// screens a user opens from the roll left open over the home screen, the
// capture screen on top.
class ThemeSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok());
    ASSERT_FALSE(desktop.address().isEmpty());
    const auto prepare = [this](const QString& home) {
      const QString folder = home + kFolder;
      QDir().mkpath(folder);
      photo = folder + QStringLiteral("/Kelvo 2024-05-02 12.00.00.jpg");
      video = folder + QStringLiteral("/Kelvo 2024-05-02 11.00.00.mp4");
      sound = folder + QStringLiteral("/Birds.m4a");
      writeBytes(photo, jpegOf(kPhoto, QSize(1280, 720)));
      ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=440",
              "-t", "3", "-c:v", "mpeg4", "-c:a", "aac", "-shortest", video});
      ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac", sound});
      const auto screen = [](const char* kind, const QString& path) {
        return nlohmann::json{{"s", kind}, {"path", path.toStdString()}};
      };
      nlohmann::json screens = nlohmann::json::array();
      screens.push_back(screen("full", photo));
      screens.back()["own"] = true;
      screens.push_back(screen("edit", photo));
      screens.push_back(screen("filter", photo));
      screens.push_back(screen("edit", video));
      screens.push_back(screen("edit", sound));
      screens.push_back({{"s", "media"}});
      screens.push_back({{"s", "capture"}});
      // A photo of another colour in the trash, put there a minute ago.
      const QString bin = home + kSupport + QStringLiteral("/camera_roll_trash");
      QDir().mkpath(bin);
      const QString trashed = bin + QStringLiteral("/%1_Kelvo 2024-05-01 10.00.00.jpg")
                                        .arg(QDateTime::currentMSecsSinceEpoch() * 1000);
      writeBytes(trashed, jpegOf(kTrashed, QSize(1280, 720)));
      const nlohmann::json item =
          rollItem(folder + QStringLiteral("/Kelvo 2024-05-01 10.00.00.jpg"), "photo", "image/jpeg", "2024-05-01T10:00:00.000Z");
      const QString at = QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
      const nlohmann::json index = nlohmann::json::array({{{"bin", trashed.toStdString()},
                                                            {"from", item["path"]},
                                                            {"at", at.toStdString()},
                                                            {"folder", false},
                                                            {"extra", {{"cameraItem", item}}}}});
      writeBytes(bin + QStringLiteral("/index.json"), QByteArray::fromStdString(index.dump()));
      storeRollForHome(home,
                       nlohmann::json::array({rollItem(photo, "photo", "image/jpeg", "2024-05-02T12:00:00.000Z"),
                                              rollItem(video, "video", "video/mp4", "2024-05-02T11:00:00.000Z"),
                                              rollItem(sound, "audio", "audio/mp4", "2024-05-02T10:00:00.000Z")}),
                       {{"camera.openScreens", screens.dump()}});
    };
    program.emplace(x, bundle.program(), QStringList{}, desktop.address(), prepare,
                    QStringList{QStringLiteral("KELVO_CAMERA_SYNTHETIC=1")});
    const auto shown = waitForWindow(x);
    ASSERT_TRUE(shown);
    window = *shown;
    x.focus(window);
  }
  void TearDown() override {
    if (!program) return;
    x.requestClose(window);
    EXPECT_EQ(program->exitCode(), 0);
  }

  // Waits until `check` finds the screen right in the scheme shown now in
  // two looks in a row that show the same areas (the screen has settled);
  // the last problem (empty when none). The last look is kept as `name`, and
  // the colours of its areas as *areas.
  std::string looks(const Check& check, const QString& name, const std::vector<QRgb>& before,
                    std::vector<QRgb>* areas = nullptr) {
    QImage shot;
    std::string last = "no look";
    std::vector<QRgb> seen, previous;
    int good = 0;
    waitUntil(
        [&] {
          shot = x.grab(window);
          if (shot.isNull()) return false;
          const QHash<QRgb, int> colours = plainColours(shot);
          seen = areasOf(colours);
          last = check(Look{shot, colours, themeOf(scheme), before});
          if (!last.empty()) good = 0;
          else good = good > 0 && seen == previous ? good + 1 : 1;
          previous = seen;
          return good >= 2;
        },
        kPatience);
    saveShot(shot, QStringLiteral("theme_%1_%2.png").arg(name, QString::fromLatin1(scheme)));
    if (areas) *areas = seen;
    return last;
  }

  // The screen shown now is right in this scheme, and right again in the
  // other once the desktop switches to it.
  void expectFollows(const char* screen, const Check& check) {
    SCOPED_TRACE(screen);
    const QString name = QString::fromLatin1(screen).replace(QLatin1Char(' '), QLatin1Char('_'));
    std::vector<QRgb> before;
    ASSERT_EQ(looks(check, name + QStringLiteral("_before"), {}, &before), "") << "before the switch, in " << scheme;
    scheme = otherThan(scheme);
    desktop.switchTo(scheme);
    EXPECT_EQ(looks(check, name, before), "") << "after a switch to " << scheme;
  }

  // Back: the top-left control of every screen (the app bar's Back, the
  // black screens' close cross) takes the screen away.
  void back() { ASSERT_TRUE(x.click(window, 24, 28)); }

  XSession x;
  DesktopSettings desktop{"light"};
  const char* scheme = "light";
  BundleCopy bundle;
  QString photo, video, sound;
  std::optional<Program> program;
  xcb_window_t window = 0;
};

TEST_F(ThemeSwitch, EveryScreenFollowsASwitchOfTheDesktopsScheme) {
  ASSERT_NO_FATAL_FAILURE(expectFollows("capture", black));
  back();
  ASSERT_NO_FATAL_FAILURE(expectFollows("media editor", themed));
  back();
  ASSERT_NO_FATAL_FAILURE(expectFollows("sound editor", themed));
  back();
  ASSERT_NO_FATAL_FAILURE(expectFollows("video editor", themed));
  back();
  ASSERT_NO_FATAL_FAILURE(expectFollows("filter page", themed));
  back();
  ASSERT_NO_FATAL_FAILURE(expectFollows("photo editor", black));
  back();
  // The viewer opens on the newest item: its Previous arrow is disabled.
  const auto previousArrow = [](const QImage& shot) { return QRect(4, shot.height() / 2 - 40, 52, 80); };
  ASSERT_NO_FATAL_FAILURE(expectFollows("viewer", fadedIn(previousArrow, black)));
  back();
  ASSERT_NO_FATAL_FAILURE(expectFollows("home", themed));
  const WindowGeometry size = x.geometry(window);
  ASSERT_TRUE(x.click(window, size.width - 109, 28));  // the trash, the first of the app bar's actions
  ASSERT_NO_FATAL_FAILURE(expectFollows("trash", themed));
  QImage shot;
  const std::optional<QPoint> tile = waitForSettled(
      x, window, "the trashed photo's tile",
      [](const QImage& look) -> std::optional<QPoint> {
        const std::optional<QRect> seen = boundsNear(look, kTrashed, QRect(0, 100, look.width(), look.height() - 100), 20);
        if (!seen || seen->width() < 60) return std::nullopt;
        return seen->center();
      },
      shot, kPatience);
  ASSERT_TRUE(tile);
  ASSERT_TRUE(x.click(window, tile->x(), tile->y()));
  ASSERT_NO_FATAL_FAILURE(expectFollows("trash preview", black));
  ASSERT_TRUE(x.keys({0xff1b}));  // Esc closes the preview
  ASSERT_NO_FATAL_FAILURE(expectFollows("trash again", themed));
  back();
  ASSERT_NO_FATAL_FAILURE(expectFollows("home again", themed));
  ASSERT_TRUE(x.click(window, size.width - 69, 28));  // the settings, the second
  ASSERT_NO_FATAL_FAILURE(expectFollows("settings", themed));
}

}  // namespace
}  // namespace kelvo::testing
