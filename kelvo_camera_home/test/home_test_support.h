// The home screen on a roll of its own, in a window with an overlay host:
// photos written into the camera folder, the page made and started.
#pragma once

#include "ui/camera_page.h"
#include "ui/small_action.h"
#include "ui/taken_card.h"
#include "ui/taken_items.h"
#include "ui/media_browsing.h"
#include "ui/wrap_row.h"

#include "engine_binding.h"
#include "kelvo/share/share_service.h"
#include "kit_window.h"
#include "roll_test_support.h"
#include "test_support.h"

#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace kelvo::testing {

// Completes once *flag is true.
inline QCoro::Task<void> waitUntilTask(std::shared_ptr<bool> flag) {
  while (!*flag) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await qCoro(&timer, &QTimer::timeout);
  }
}

// Serves as the share service while it lives; keeps what it is handed
// (files as "path|mime") and fails when told to.
class FakeShare final : public ShareService {
 public:
  FakeShare() { EngineBinding::setServiceForTesting(kRegistrarName, static_cast<ShareService*>(this)); }
  ~FakeShare() override { EngineBinding::setServiceForTesting(kRegistrarName, nullptr); }
  QCoro::Task<void> shareFiles(std::vector<SharedFile> shared) override {
    if (fail) throw SentenceError(QStringLiteral("The share service is away."));
    for (const SharedFile& file : shared) files.push_back(file.path + QLatin1Char('|') + file.mime);
    co_return;
  }
  QCoro::Task<void> shareText(QString text) override {
    if (fail) throw SentenceError(QStringLiteral("The share service is away."));
    texts << text;
    co_return;
  }
  std::vector<QString> files;
  QStringList texts;
  bool fail = false;
};

class HomeTest : public RollTest {
 protected:
  ~HomeTest() override {
    window.reset();
  }

  // A small JPEG photo at `path`.
  static QString writePhoto(const QString& path, QColor colour = Qt::red) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path, "JPEG");
    return path;
  }

  // The page over this test's roll, shown, its start-up ended.
  // Used a minute ago with nothing open: nothing is reopened (a first
  // start would open the capture screen).
  CameraPage& openPage() {
    if (!store->getInt(TakenItems::kUsedAtKey))
      run(store->setInt(TakenItems::kUsedAtKey, QDateTime::currentMSecsSinceEpoch() - 60 * 1000));
    // The full list of cards, unless the test chose the grid.
    if (!store->getBool(QStringLiteral("camera.compact"))) run(store->setBool(QStringLiteral("camera.compact"), false));
    makeRoll();
    PhotoSearch* search = photoSearchOver(*roll);
    window = std::make_unique<KitWindow>(
        [this, search] { return new CameraPage(QPixmap(), *roll, *settings, *store, search); }, QSize(900, 800));
    CameraPage* made = qobject_cast<CameraPage*>(window->page());
    run(made->started());
    QCoreApplication::processEvents();
    return *made;
  }
  CameraPage& page() const { return *qobject_cast<CameraPage*>(window->page()); }
  // The photo search the page gets, made over the test's roll; none by default.
  virtual PhotoSearch* photoSearchOver(CameraRoll&) { return nullptr; }

  static std::vector<QString> labelsOf(TakenCard* card) {
    std::vector<QString> labels;
    for (QWidget* tile : card->actions()->children()) labels.push_back(static_cast<SmallAction*>(tile)->label());
    return labels;
  }
  static SmallAction* tileOf(TakenCard* card, const QString& label) {
    for (QWidget* tile : card->actions()->children())
      if (static_cast<SmallAction*>(tile)->label() == label) return static_cast<SmallAction*>(tile);
    return nullptr;
  }
  // The button labelled `text` on the route on top.
  QPushButton* buttonOnTop(const QString& text) const {
    for (QPushButton* button : window->top()->findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }

  std::unique_ptr<KitWindow> window;
};

}  // namespace kelvo::testing
