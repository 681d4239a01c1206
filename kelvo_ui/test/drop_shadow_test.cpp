// The cached drop shadow against Qt's own: a bevelled card on a page, grabbed
// offscreen once with its cached shadow and once with a
// QGraphicsDropShadowEffect of the same blur, offset and colour, in light
// and dark, at sizes blurred whole and sizes drawn in slices; a badge's
// glow the same way, with and without its dot; and a fold card (a badge
// glowing inside a shadowed bevel) as a shown window puts it on the screen.
#include "paint/cached_drop_shadow.h"
#include "cards/panel.h"
#include "look/theme.h"
#include "paint/painting.h"
#include "theme_controller.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

// A page of one colour with the card placed away from its sides.
struct Page {
  explicit Page(QWidget* card, QSize size) {
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, themeOf(&page).scheme.surface);
    page.setPalette(palette);
    card->setParent(&page);
    card->setGeometry(QRect(QPoint(24, 24), size));
    page.resize(size + QSize(48, 56));
  }
  QImage grab() { return page.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QWidget page;
};

int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

class DropShadow : public ::testing::TestWithParam<Brightness> {
 protected:
  void SetUp() override {
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
    ThemeController::instance().setBrightness(GetParam(), false);
  }
  void TearDown() override { ThemeController::instance().setBrightness(Brightness::Light, false); }
};

TEST_P(DropShadow, ABevelLooksAsWithQtsOwnShadowAtEverySize) {
  const bool dark = GetParam() == Brightness::Dark;
  // Small ones blurred whole; wide, tall and large ones in nine slices; odd
  // and even sides.
  for (const QSize size : {QSize(60, 40), QSize(161, 97), QSize(700, 90), QSize(120, 501), QSize(641, 360)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    auto* cached = new KelvoBevel(new QLabel, 16);
    Page withCached(cached, size);
    ASSERT_NE(qobject_cast<CachedDropShadow*>(cached->graphicsEffect()), nullptr);

    auto* reference = new KelvoBevel(new QLabel, 16);
    auto* qtShadow = new QGraphicsDropShadowEffect;
    qtShadow->setOffset(0, 4);
    qtShadow->setBlurRadius(10);
    qtShadow->setColor(withAlpha(Qt::black, KelvoBevel::shadowAlpha(dark)));
    reference->setGraphicsEffect(qtShadow);
    Page withQt(reference, size);

    auto* plain = new KelvoBevel(new QLabel, 16);
    plain->setGraphicsEffect(nullptr);
    Page without(plain, size);

    const QImage expected = withQt.grab();
    EXPECT_LE(largestDifference(withCached.grab(), expected), 2);
    // The shadow is there at all: below the card the page is darker.
    EXPECT_GT(largestDifference(without.grab(), expected), 5);
  }
}

TEST_P(DropShadow, ABadgeGlowsAsWithQtsOwnShadowWithAndWithoutItsDot) {
  for (const bool dot : {false, true}) {
    SCOPED_TRACE(dot ? "dot" : "no dot");
    auto* cached = new KelvoBadge(QStringLiteral("photo_camera"), 38);
    Page withCached(cached, cached->sizeHint());
    ASSERT_NE(qobject_cast<CachedDropShadow*>(cached->graphicsEffect()), nullptr);
    cached->setDot(dot);

    auto* reference = new KelvoBadge(QStringLiteral("photo_camera"), 38);
    auto* qtGlow = new QGraphicsDropShadowEffect;
    qtGlow->setOffset(0, 0);
    qtGlow->setBlurRadius(10);
    qtGlow->setColor(KelvoBadge::glowColour());
    reference->setGraphicsEffect(qtGlow);
    reference->setDot(dot);
    Page withQt(reference, reference->sizeHint());

    auto* plain = new KelvoBadge(QStringLiteral("photo_camera"), 38);
    plain->setGraphicsEffect(nullptr);
    plain->setDot(dot);
    Page without(plain, plain->sizeHint());

    const QImage expected = withQt.grab();
    EXPECT_LE(largestDifference(withCached.grab(), expected), 2);
    EXPECT_GT(largestDifference(without.grab(), expected), 5);
  }
}

TEST_P(DropShadow, ThemeChangesRecolourTheShadow) {
  auto* card = new KelvoBevel(new QLabel, 16);
  Page page(card, QSize(300, 120));
  auto* shadow = qobject_cast<CachedDropShadow*>(card->graphicsEffect());
  ASSERT_NE(shadow, nullptr);
  const bool dark = GetParam() == Brightness::Dark;
  ThemeController::instance().setBrightness(dark ? Brightness::Light : Brightness::Dark, false);
  EXPECT_EQ(card->graphicsEffect(), shadow);
  EXPECT_NEAR(shadow->colour().alphaF(), KelvoBevel::shadowAlpha(!dark), 0.01);
}

// Warnings Qt prints while painting, kept while one is alive.
class PaintWarnings {
 public:
  PaintWarnings() {
    seen().clear();
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtWarningMsg && text.contains(QStringLiteral("QPainter"))) seen().append(text);
    });
  }
  ~PaintWarnings() { qInstallMessageHandler(previous_); }
  static QStringList& seen() {
    static QStringList list;
    return list;
  }

 private:
  QtMessageHandler previous_;
};

// What the window's own painting put on the screen (its backing store), not
// a fresh rendering of the widget; the window is made the active one first
// (an inactive window's buttons look otherwise).
QImage onScreen(QWidget& window) {
  window.activateWindow();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// A fold card (its badge glows inside the card's bevel) holding a button
// with a shadow of Qt's own: effects inside an effect. With `qtsOwn`, every
// cached shadow is swapped for Qt's effect of the same blur, offset and
// colour, which paints through off-screen copies: the reference.
struct NestedCard {
  explicit NestedCard(bool qtsOwn) {
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    button = new QPushButton(QStringLiteral("Inside"));
    auto* buttonShadow = new QGraphicsDropShadowEffect;
    buttonShadow->setBlurRadius(8);
    button->setGraphicsEffect(buttonShadow);
    bodyLayout->addWidget(button);
    auto* card = new KelvoPanel({.icon = QStringLiteral("photo_camera"), .title = QStringLiteral("Card"),
                                 .child = body, .open = true});
    if (qtsOwn) {
      for (QWidget* widget : card->findChildren<QWidget*>()) {
        const auto* cached = qobject_cast<CachedDropShadow*>(widget->graphicsEffect());
        if (cached == nullptr) continue;
        auto* own = new QGraphicsDropShadowEffect;
        own->setBlurRadius(cached->params().blurRadius);
        own->setOffset(cached->params().offset);
        own->setColor(cached->colour());
        widget->setGraphicsEffect(own);
      }
    }
    page = std::make_unique<Page>(card, QSize(360, 200));
    page->page.show();
  }
  std::unique_ptr<Page> page;
  QPushButton* button;
};

TEST_P(DropShadow, EffectsInsideACachedShadowArePaintedOnTheScreen) {
  PaintWarnings warnings;
  NestedCard cached(false);
  NestedCard reference(true);
  ASSERT_GE(cached.page->page.findChildren<KelvoBadge*>().size(), 1);
  const QImage shown = onScreen(cached.page->page);
  // Rendered off the screen too (a grab shares one painter all the way down).
  EXPECT_LE(largestDifference(shown, cached.page->grab()), 2);
  EXPECT_LE(largestDifference(shown, onScreen(reference.page->page)), 2);
  EXPECT_EQ(PaintWarnings::seen().join(u'\n').toStdString(), "");

  // A later paint of only a part inside the card (the button, in a window
  // already active) is placed where a whole paint puts it.
  onScreen(cached.page->page);
  cached.button->setText(QStringLiteral("Again, longer"));
  EXPECT_LE(largestDifference(onScreen(cached.page->page), cached.page->grab()), 2);
  EXPECT_EQ(PaintWarnings::seen().join(u'\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Themes, DropShadow, ::testing::Values(Brightness::Light, Brightness::Dark));

}  // namespace
}  // namespace kelvo
