/*
 * Opens one burst archive and shows its cover and stills as pages. runOpen() waits for the archive
 * and hands the result to adopt(), which builds the pages; from then on keys, swipes and the
 * sideways wheel go through showPage(), and refresh() brings the title and caption in line. The
 * viewer owns the folder of opened stills: its destructor drops it, or runOpen() does when the
 * viewer went first.
 */
#include "ui/burst_viewer.h"

#include "text/plain_label.h"
#include "ui/picture_view.h"

#include "background.h"
#include "controls/busy_dot.h"
#include "debug_log.h"
#include "messages/failure_text.h"
#include "messages/notification_bar.h"
#include "navigation/app_bar.h"
#include "still_shown.h"
#include "text_style.h"
#include "theme_controller.h"
#include "worker.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kelvo {
namespace {

constexpr const char* kArea = "bursts";

// A key that is missing or not a boolean counts as false, so an odd index entry loses a sign in
// the caption instead of throwing.
bool flag(const Json& frame, const char* key) {
  const auto found = frame.find(key);
  return found != frame.end() && found->is_boolean() && found->get<bool>();
}

// The folder of the opened burst's stills goes, with all it holds.
void dropStills(const OpenedBurst& opened) {
  // The folder is known only through the first still, so without stills there is nothing to
  // remove.
  if (opened.stills().isEmpty()) return;
  const QString folder = QFileInfo(opened.stills().first()).absolutePath();
  // Removes the folder and not just the listed files, so the stills must lie in a folder of their
  // own. The worker holds a copy of the path and can outlast the viewer.
  auto removing = onWorker([folder] { QDir(folder).removeRecursively(); });
  startLogged(std::move(removing), kArea);
}

}  // namespace

// Page 0 is the cover and has no frame, so page 3 reads frames[2]. A page past the index or a
// frame that is not an object gives an empty caption.
QString burstCaption(const std::vector<Json>& frames, int page) {
  if (page == 0) return QStringLiteral("★ The burst's photo");
  if (page < 1 || std::size_t(page - 1) >= frames.size()) return {};
  const Json& frame = frames[std::size_t(page - 1)];
  if (!frame.is_object()) return {};
  QStringList parts;
  if (const auto round = frame.find("round"); round != frame.end() && !round->is_null()) {
    // A string is shown without its JSON quotes; another kind is written as JSON, so the number 2
    // gives "2".
    parts << (round->is_string() ? QString::fromStdString(round->get<std::string>())
                                 : QString::fromStdString(round->dump()));
  }
  if (flag(frame, "allSmiling")) parts << QStringLiteral("😀");
  if (flag(frame, "nobodyBlinking")) parts << QStringLiteral("👁");
  if (flag(frame, "blurry")) parts << QStringLiteral("💨");
  return parts.join(QStringLiteral("  "));
}

BurstViewer::BurstViewer(BurstArchiveEntry entry, QWidget* parent) : QWidget(parent), entry_(std::move(entry)) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  // Lets the viewer take the keyboard focus, which the page keys need.
  setFocusPolicy(Qt::StrongFocus);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const ThemeData& theme = themeOf(this);
  title_ = plainLabel();
  styleLabel(title_, theme.text.titleLarge, Qt::white);
  layout->addWidget(new KelvoAppBar({.title = {},
                                     .titleWidget = title_,
                                     .background = QColor(Qt::black),
                                     .foreground = QColor(Qt::white)}));

  auto* body = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  busy_ = new KelvoBusyDot(36, Qt::white);
  bodyLayout->addWidget(busy_, 0, Qt::AlignCenter);
  pages_ = new QStackedWidget;
  pages_->hide();
  bodyLayout->addWidget(pages_, 1);
  layout->addWidget(body, 1);

  // The caption floats near the bottom, over the pages.
  caption_ = plainLabel(body);
  styleLabel(caption_, theme.text.titleMedium, Qt::white);
  caption_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 138); border-radius: 12px; padding: 6px 12px;"));
  caption_->hide();
  // The caption is in no layout, so the body's resizes are watched to place it again. It must
  // exist before this line, because eventFilter() reads its parent.
  body->installEventFilter(this);

  refresh();
  startLogged(runOpen(stillShown(this), entry_), kArea);
}

BurstViewer::~BurstViewer() {
  // Still empty when the viewer closes during the opening; runOpen() then drops the stills itself.
  if (opened_) dropStills(*opened_);
}

QCoro::Task<void> BurstViewer::runOpen(QPointer<BurstViewer> viewer, BurstArchiveEntry entry) {
  // Stays without stills when opening throws, so adopt() then builds the cover page alone.
  OpenedBurst opened;
  std::optional<QString> failure;
  try {
    auto opening = BurstArchive::open(entry);
    opened = co_await std::move(opening);
  } catch (const std::exception& error) {
    // The cover alone is still worth showing, and the user hears why the
    // shots are missing.
    debugLog(kArea, error.what());
    failure = failureText(error);
  }
  if (!viewer) {
    // Nobody will look at these stills.
    dropStills(opened);
    co_return;
  }
  viewer->adopt(std::move(opened));
  // Said after adopt(), when the cover is already on its page.
  if (failure) viewer->say(*failure);
}

void BurstViewer::say(const QString& text) { NotificationBar::show(this, text); }

// Adds the cover first and the stills in order, so a page's number is also its index in the stack.
void BurstViewer::adopt(OpenedBurst opened) {
  opened_ = std::move(opened);
  // Reads page_ when the swipe happens, so the same callback serves every picture.
  auto swipe = [this](int step) { showPage(page_ + step); };
  pages_->addWidget(new PictureView(entry_.cover(), swipe));
  for (const QString& still : opened_->stills()) pages_->addWidget(new PictureView(still, swipe));
  busy_->hide();
  pages_->show();
  page_ = 0;
  pages_->setCurrentIndex(0);
  refresh();
}

// Is 0 until the burst is opened and at least 1 afterwards, since the cover counts.
int BurstViewer::pageCount() const { return opened_ ? 1 + int(opened_->stills().size()) : 0; }

QString BurstViewer::title() const {
  if (!opened_) return QStringLiteral("Opening the burst…");
  return QStringLiteral("%1 of %2").arg(page_ + 1).arg(pageCount());
}

QString BurstViewer::caption() const {
  if (!opened_) return {};
  return burstCaption(opened_->frames(), page_);
}

void BurstViewer::showPage(int page) {
  if (!opened_) return;
  // Steps past either end stay on the end page. The check above keeps the upper bound from being
  // -1, which std::clamp must not get with a lower bound of 0.
  page_ = std::clamp(page, 0, pageCount() - 1);
  pages_->setCurrentIndex(page_);
  refresh();
}

void BurstViewer::refresh() {
  title_->setText(title());
  const QString text = caption();
  caption_->setText(text);
  caption_->setVisible(!text.isEmpty());
  // The size must follow the new text before the caption is centred: 100 wide in a body of 400, it
  // goes to x = 150.
  caption_->adjustSize();
  if (QWidget* body = caption_->parentWidget()) {
    caption_->move((body->width() - caption_->width()) / 2, body->height() - 24 - caption_->height());
  }
  caption_->raise();
}

bool BurstViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == caption_->parentWidget() && event->type() == QEvent::Resize) refresh();
  return QWidget::eventFilter(watched, event);
}

void BurstViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
      showPage(page_ + 1);
      return;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
      showPage(page_ - 1);
      return;
    case Qt::Key_Home:
      showPage(0);
      return;
    case Qt::Key_End:
      showPage(pageCount() - 1);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void BurstViewer::wheelEvent(QWheelEvent* event) {
  const int sideways = event->angleDelta().x();
  // A plain vertical turn goes to the base class and does not change the page.
  if (sideways == 0) return QWidget::wheelEvent(event);
  // A negative sideways angle means the next page, a positive one the page before.
  showPage(page_ + (sideways < 0 ? 1 : -1));
  event->accept();
}

}  // namespace kelvo
