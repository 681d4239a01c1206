/*
 * Builds the camera's first page and runs its start-up. The constructor lays out the widgets,
 * connects refresh() to the settings and the taken items, then launches three coroutines: the
 * loads, the recovery of interrupted recordings and the reopening of remembered screens. These can
 * outlive the page, so after a wait they ask a stillShown() guard or a QPointer before touching it
 * or its TakenItems. A capture goes from the button through capture() and captureNow() to
 * CaptureHandOver, whose new items come back to be auto-saved.
 */
#include "ui/camera_page.h"

#include "text/plain_label.h"
#include "ui/browse_list.h"
#include "ui/media_browsing.h"
#include "ui/taken_items.h"

#include "controls/fast_scroller.h"

#include "services/camera_roll.h"
#include "services/camera_settings.h"
#include "services/photo_search/photo_search.h"
#include "ui/camera_fold_card.h"
#include "ui/camera_trash_button.h"

#include "services/camera_media_io.h"
#include "services/photo_editor_hooks.h"
#include "services/recording_pieces.h"
#include "ui/camera_settings_page.h"
#include "ui/capture_hand_over.h"
#include "ui/draft_notice.h"

#include "background.h"
#include "controls/control.h"
#include "debug_log.h"
#include "icon_button.h"
#include "messages/friendly_error.h"
#include "messages/notification_bar.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "preferences.h"
#include "messages/failure_text.h"
#include "still_shown.h"
#include "theme_controller.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace kelvo {
namespace {

// The page's picture in a 125 x 125 box with corners rounded at 24, drawn
// to cover it.
class CapturePicture final : public QWidget {
 public:
  explicit CapturePicture(QPixmap picture, QWidget* parent = nullptr) : QWidget(parent), picture_(std::move(picture)) {
    setFixedSize(125, 125);
    // The picture lies on the Capture button: presses pass through it to the TapArea behind.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(roundedShape(QRectF(rect()), 24));
    // The largest square that fits in the picture, taken from its middle: for a 400 x 300 picture
    // the box scales to 300 x 300 and the part drawn starts at (50, 0). Nothing is stretched; the
    // longer side loses its ends.
    const QSizeF source = QSizeF(size()).scaled(picture_.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(rect()), picture_,
                       QRectF((picture_.width() - source.width()) / 2, (picture_.height() - source.height()) / 2,
                              source.width(), source.height()));
  }

 private:
  QPixmap picture_;
};

}  // namespace

CameraPage::CameraPage(QPixmap picture, QWidget* parent)
    : CameraPage(std::move(picture), CameraRoll::instance(), CameraSettings::instance(), Preferences::instance(),
                 &PhotoSearch::instance(), parent) {}

CameraPage::CameraPage(QPixmap picture, CameraRoll& roll, CameraSettings& settings, Preferences& store,
                       PhotoSearch* search, QWidget* parent)
    : QWidget(parent), taken_(new TakenItems(this, roll, settings, store)) {
  setObjectName(QStringLiteral("CameraPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  trash_ = new CameraTrashButton(&roll.bin());
  auto* settingsButton = new IconButton(QStringLiteral("settings"), QStringLiteral("Camera settings"));
  settingsButton->setObjectName(QStringLiteral("CameraSettingsButton"));
  connect(settingsButton, &QAbstractButton::clicked, this, [this] {
    // Looked up at the click, as the page may be built before it stands in a navigator; without
    // one the click does nothing.
    if (Navigator* navigator = Navigator::of(this))
      (void)navigator->push(std::make_unique<PageRoute>([] { return new CameraSettingsPage; }));
  });
  bar_ = new KelvoAppBar({.title = QStringLiteral("Camera"), .actions = {trash_, settingsButton}});
  layout->addWidget(bar_);

  scroller_ = new QScrollArea;
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(12);
  // captureButtons() also sets captureButton_, which refresh() uses unchecked, so the card has to
  // be made before the signals below are connected.
  captureCard_ = cameraFoldCard(QStringLiteral("photo_camera"), QStringLiteral("Capture"),
                                settings.captureOpen(), nullptr, captureButtons(picture));
  CameraSettings* settingsOf = &settings;
  captureCard_->setOnToggle([settingsOf] { settingsOf->setCaptureOpen(!settingsOf->captureOpen()); });
  column->addWidget(captureCard_);
  browsing_ = new MediaBrowsing(*taken_, store, scroller_, search);
  column->addWidget(browsing_->card());
  column->addWidget(browsing_->emptyText());
  column->addWidget(browsing_->list());
  column->addStretch(1);
  scroller_->setWidget(content);
  // Outside the scrolled content, so the selection bar keeps its place while the list moves; the
  // stretch of 1 gives the scroller the height that is left.
  layout->addWidget(browsing_->selectionBar());
  layout->addWidget(browsing_->fastScroller(), 1);
  MediaBrowsing* browsing = browsing_;
  taken_->setOpenList([browsing] { return browsing->openList(); });

  connect(&settings, &CameraSettings::changed, this, &CameraPage::refresh);
  connect(taken_, &TakenItems::changed, this, &CameraPage::refresh);
  // A QCoro task runs at once up to its first wait, so start() has its notices connected before
  // recoverPieces() begins to work on the roll.
  startLogged(start(this, &roll, &settings), "camera");
  startLogged(recoverPieces(this), "camera");
  startLogged(reopenAfterFirstFrame(this), "camera");
}

QCoro::Task<void> CameraPage::recoverPieces(CameraPage* page) {
  auto shown = stillShown(page);
  QPointer<TakenItems> taken = page->taken_;
  CameraRoll* roll = &page->taken_->roll();
  // Copies into the camera folders that a kill cut off midway go first.
  auto clearing = roll->removeLeftovers();
  // Waited for before recoverAll() starts, so the clearing does not run beside the copies that the
  // recovery puts into the roll.
  co_await std::move(clearing);
  // The callback holds the roll and a guarded TakenItems, not the page: a recording still gets
  // into the roll when the page closes midway.
  auto recovering = RecordingSession::recoverAll([taken, roll](QString path, QDateTime startedAt) {
    return fileRecovered(taken, roll, std::move(path), std::move(startedAt));
  });
  const RecoveryResult result = co_await std::move(recovering);
  if (!shown || !taken) co_return;
  if (result.recovered > 0) taken->say(QStringLiteral("Recovered a video that was interrupted."));
  // Rethrown only to get at its text; an exception that is not a std::exception goes on out of
  // this coroutine. A failure takes the place of the kept notice but not of the recovered one:
  // with one video recovered and one failed, both sentences are said.
  if (result.failure) {
    try {
      std::rethrow_exception(result.failure);
    } catch (const std::exception& error) {
      taken->say(QStringLiteral("A video could not be recovered: ") + failureText(error));
    }
  } else if (const std::optional<QString> kept = keptNotice(result)) {
    taken->say(*kept);
  }
}

QCoro::Task<void> CameraPage::fileRecovered(QPointer<TakenItems> taken, CameraRoll* roll, QString path,
                                            QDateTime startedAt) {
  // The start time is passed in microseconds: 1,500 ms since the epoch become 1,500,000. The file
  // is added even when the TakenItems has gone; only the auto-save needs it.
  auto adding = roll->addOnce(std::move(path), CameraKind::video, QStringLiteral("video/mp4"),
                              startedAt.toMSecsSinceEpoch() * 1000);
  const CameraItem item = co_await std::move(adding);
  if (!taken) co_return;
  auto saving = taken->autoSave(item);
  co_await std::move(saving);
}

QCoro::Task<void> CameraPage::reopenAfterFirstFrame(CameraPage* page) {
  auto shown = stillShown(page);
  // After the first frame has been drawn.
  QTimer frame;
  frame.setSingleShot(true);
  // A timer of 0 ms fires from the event loop, so at the earliest once the constructor has
  // returned to it.
  frame.start(0);
  co_await qCoro(&frame, &QTimer::timeout);
  if (!shown) co_return;
  auto reopening = page->taken_->reopenScreens(Json{{"s", "capture"}},
                                               [page](Json screen) { return page->reopenOne(std::move(screen)); });
  co_await std::move(reopening);
}

// Answers whether the screen was taken care of. The capture screen is started and not waited for,
// so true can come back while it is still open; the browse section's answer for other screens is
// passed on as it is.
QCoro::Task<bool> CameraPage::reopenOne(Json screen) {
  if (screen.is_object() && screen.value("s", Json()) == "capture") {
    capture();
    co_return true;
  }
  auto handing = browsing_->reopenOne(std::move(screen));
  co_return co_await std::move(handing);
}

CameraPage::~CameraPage() {
  // The screen goes: its cards no longer follow the roll, and word edits
  // still waiting for their save are saved now.
  browsing_->dispose();
  // Cut before saveWordsNow(), so that a change the save makes in the roll does not reach cards
  // that are being taken down. This body runs before QWidget's destructor deletes the child
  // widgets, so they can still be used here.
  disconnect(&taken_->roll(), nullptr, browsing_, nullptr);
  disconnect(&taken_->settings(), nullptr, browsing_, nullptr);
  taken_->saveWordsNow();
}

QWidget* CameraPage::captureButtons(const QPixmap& picture) {
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  captureButton_ = new TapArea;
  captureButton_->setObjectName(QStringLiteral("CaptureButton"));
  captureButton_->setMaximumWidth(420);
  captureButton_->setAccessibleName(QString::fromLatin1(kCaptureLabel));
  captureButton_->setInkShape([](const QRectF& box) { return roundedShape(box, 24); });
  auto* inner = new QVBoxLayout(captureButton_);
  inner->setContentsMargins(8, 8, 8, 8);
  inner->setSpacing(4);
  inner->addWidget(new CapturePicture(picture), 0, Qt::AlignHCenter);
  auto* label = plainLabel(QStringLiteral("Take Video or Photos"));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  styleLabel(label, themeOf(this).text.titleMedium.withWeight(700), &ColorScheme::onSurface);
  inner->addWidget(label, 0, Qt::AlignHCenter);
  captureButton_->setOnTap([this] { capture(); });
  // The stretches on both sides keep the button, at most 420 wide, in the middle of the card.
  rowLayout->addStretch(1);
  rowLayout->addWidget(captureButton_);
  rowLayout->addStretch(1);
  return row;
}

// The screen is remembered under the same {"s": "capture"} that reopenAfterFirstFrame() and
// reopenOne() use; the three have to agree for it to be found again.
void CameraPage::capture() {
  Json screen = {{"s", "capture"}};
  CameraPage* page = this;
  startLogged(taken_->remembered(std::move(screen), [page] { return captureNow(page); }), "camera");
}

QCoro::Task<void> CameraPage::captureNow(CameraPage* page) {
  QPointer<TakenItems> taken = page->taken_;
  // Lives in this coroutine's frame until the capture has ended. Its callback keeps only a guarded
  // pointer, as an item may come in after the TakenItems has gone.
  CaptureHandOver handOver(page, taken->roll(),
                           {.added = [taken](CameraItem item) { return autoSaveIfThere(taken, std::move(item)); },
                            .editPhoto = PhotoEditHooks::editPhoto});
  auto capturing = handOver.capture();
  co_await std::move(capturing);
}

// The parameters are taken by value: the coroutine keeps its own copies and does not depend on the
// captures of the lambda that called it.
QCoro::Task<void> CameraPage::autoSaveIfThere(QPointer<TakenItems> taken, CameraItem item) {
  if (!taken) co_return;
  auto saving = taken->autoSave(std::move(item));
  co_await std::move(saving);
}

// Sets the card and the button from the current state alone, so it can follow any change and be
// called again at will. While TakenItems is busy the button starts no capture.
void CameraPage::refresh() {
  captureCard_->setOpen(taken_->settings().captureOpen());
  captureButton_->setEnabled(!taken_->busy());
}

QCoro::Task<void> CameraPage::start(CameraPage* page, CameraRoll* roll, CameraSettings* settings) {
  auto shown = stillShown(page);
  // A trash list set aside (by this start's purge or later) is told in the
  // window, once, wherever the user is.
  QObject::connect(&roll->bin(), &KelvoTrash::indexSetAside, page, [page](const QString& copy) {
    NotificationBar::show(page,
                          QStringLiteral("The trash list could not be read; it was kept aside as %1.")
                              .arg(QDir::toNativeSeparators(copy)),
                          {.sticky = true});
  });
  // A trash list that cannot be opened is left as it is, and told once.
  QObject::connect(&roll->bin(), &KelvoTrash::indexUnreadable, page, [page](const QString& index) {
    NotificationBar::show(page,
                          QStringLiteral("The trash list could not be opened: %1 may not be read. It is left as it is, "
                                         "and nothing can go into the trash or come back from it until it can be read.")
                              .arg(QDir::toNativeSeparators(index)),
                          {.sticky = true});
  });
  // A setting that could not be stored is back to what is stored; so says
  // the window.
  QObject::connect(settings, &CameraSettings::notStored, page,
                   [page](const QString& sentence) { NotificationBar::show(page, sentence); });
  // So is each unfinished edit kept aside, also one a rename met.
  tellWhenDraftsKeptAside(page);
  try {
    auto loadingSettings = settings->load();
    co_await std::move(loadingSettings);
  } catch (const std::exception& error) {
    // Settings that fail to load do not stop the start: the roll is loaded all the same.
    debugLog("camera", error);
  }
  if (!shown) co_return;
  page->refresh();
  auto loading = roll->load();
  co_await std::move(loading);
  // The start may have begun the load (see main): it is waited for whole.
  auto settling = roll->settled();
  co_await std::move(settling);
  if (!shown) co_return;
  // Stored settings that could not be read are told once, and stay shown
  // until dismissed: the user may want the file that was kept aside.
  const QStringList notices = page->taken_->store().takeNotices();
  // Several notices share one bar: "A." and "B." are shown as "A. B.".
  if (!notices.isEmpty()) NotificationBar::show(page, notices.join(QLatin1Char(' ')), {.sticky = true});
  auto rescanning = roll->rescan();
  co_await std::move(rescanning);
  if (!shown) co_return;
  // Set last, after both the load and the look at the disk, because started() takes it as the end
  // of the whole start.
  page->started_ = true;
}

// Looks at started_ every 20 ms: loads that end after 50 ms are noticed at about 60. The guard is
// read before the member, which goes with the page; in that case the task completes although the
// loads have not ended.
QCoro::Task<void> CameraPage::started() {
  auto shown = stillShown(this);
  while (shown && !started_) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(20);
    co_await qCoro(&timer, &QTimer::timeout);
  }
}

}  // namespace kelvo
