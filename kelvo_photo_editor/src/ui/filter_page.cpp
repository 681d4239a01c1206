/*
 * Shows one sample of the file under each preset and hands back a newly made file. The constructor
 * starts two coroutines: makeLooks() makes the sample and then one still per preset, and
 * loadDraft() brings back a stored choice. Taps go through choose(), which stores the draft, and
 * Apply runs the chosen chain on the real file and pops the route with the new path. Each of them
 * changes the page's fields and then calls rebuild(), which carries the state to the widgets.
 * After each await the page may be gone, so the stillShown guard is tested before a member is
 * touched.
 */
#include "ui/filter_page.h"

#include "services/camera_media.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_media_io.h"
#include "services/media_drafts.h"
#include "ui/draft_notice.h"

#include "background.h"
#include "controls/busy_dot.h"
#include "controls/control.h"
#include "messages/failure_text.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "picture_bound.h"
#include "still_shown.h"
#include "theme_controller.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo {

namespace {
const QString kDraftKind = QString::fromLatin1(MediaDrafts::kFilter);

// A draft is the page's when it names one of its presets; any other is kept
// aside by the draft store (one of a newer version may name a newer preset).
std::optional<QString> unusableFilterDraft(const Json& draft) {
  // The type is tested before get(), which throws on a value that is not a string.
  const auto id = draft.find("filter");
  if (id != draft.end() && id->is_string() && findMediaFilter(QString::fromStdString(id->get<std::string>())))
    return std::nullopt;
  return QStringLiteral("it names none of the filters");
}
}  // namespace

// The chosen preset's picture fitted on black, a busy mark until it exists,
// and while Apply runs a shade with a card saying so.
class FilterPreview final : public QWidget {
 public:
  FilterPreview(bool isVideo, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("filter-preview"));
    auto* layout = new QVBoxLayout(this);
    waiting_ = new KelvoBusyDot(28, Qt::white, this);
    layout->addWidget(waiting_, 0, Qt::AlignCenter);
    // The card is in no layout, as it has to lie over the picture; setBusy() sizes and places it.
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("filter-busy-card"));
    card_->setAutoFillBackground(true);
    auto* cardRow = new QHBoxLayout(card_);
    cardRow->setContentsMargins(24, 20, 24, 20);
    cardRow->addWidget(new KelvoBusyDot(28, &ColorScheme::primary, card_));
    cardRow->addSpacing(24);
    cardRow->addWidget(new QLabel(isVideo ? QStringLiteral("Filtering the video, please wait")
                                          : QStringLiteral("Filtering the photo, please wait"),
                                  card_));
    card_->hide();
  }
  void setPicture(const std::optional<QString>& path) {
    // rebuild() comes here after each still that arrives, so the same path returns early and the
    // picture is not decoded again.
    if (path == path_) return;
    path_ = path;
    image_ = path ? QImage(*path) : QImage();
    waiting_->setVisible(image_.isNull());
    update();
  }
  void setBusy(bool busy) {
    busy_ = busy;
    card_->setVisible(busy);
    if (busy) {
      card_->adjustSize();
      // Centred by hand: a preview 400 wide and a card 300 wide put it at x = 50.
      card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
      card_->raise();
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!image_.isNull()) {
      // The whole picture fits inside the widget: 4000x3000 in a 400x600 preview becomes 400x300,
      // drawn from y = 150.
      QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
      const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(target, image_);
    }
    // Drawn after the picture to darken it; the card is a child widget, painted after its parent,
    // so it stays bright above the shade.
    if (busy_) p.fillRect(rect(), QColor(0, 0, 0, 138));
  }

 private:
  KelvoBusyDot* waiting_;
  QWidget* card_;
  std::optional<QString> path_;
  QImage image_;
  bool busy_ = false;
};

QCoro::Task<std::optional<QString>> pickFilter(QWidget* context, QString path, bool isVideo) {
  Navigator* navigator = Navigator::of(context, true);
  if (!navigator) co_return std::nullopt;
  auto route = std::make_unique<PageRoute>([path, isVideo] { return new FilterPage(path, isVideo); },
                                           RouteSettings{QStringLiteral("filters"), {}});
  auto pushed = navigator->pushFor<QString>(std::move(route));
  co_return co_await std::move(pushed);
}

FilterPage::FilterPage(QString path, bool isVideo, QWidget* parent)
    : QWidget(parent),
      path_(std::move(path)),
      isVideo_(isVideo),
      chosen_(mediaFilters().front()),
      jobs_(std::make_shared<JobStop>()) {
  setObjectName(QStringLiteral("filter-page"));
  tellWhenDraftNotKept(this, kDraftKind);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  apply_ = new QPushButton(QStringLiteral("Apply"), this);
  apply_->setObjectName(QStringLiteral("filter-apply"));
  column->addWidget(new KelvoAppBar({.title = QStringLiteral("Filters"), .actions = {apply_}}, this));
  preview_ = new FilterPreview(isVideo_, this);
  column->addWidget(preview_, 1);
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("filter-hint"));
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  hint_->setContentsMargins(16, 8, 16, 0);
  hint_->setFont(themeOf().text.bodySmall.font());
  column->addWidget(hint_);
  auto* scroll = new QScrollArea(this);
  scroll->setFixedHeight(132);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip_ = new QWidget(scroll);
  stripRow_ = new QHBoxLayout(strip_);
  stripRow_->setContentsMargins(8, 8, 8, 8);
  stripRow_->setSpacing(0);
  for (const MediaFilter& filter : mediaFilters()) {
    auto* tile = new FilterTile(filter, strip_);
    connect(tile, &FilterTile::tapped, this, [this, filter] {
      // apply() has already copied its chain when it is busy, so a choice made now would show and
      // store a preset other than the one being made.
      if (!busy_) choose(filter);
    });
    tiles_.push_back(tile);
    stripRow_->addWidget(tile);
  }
  stripRow_->addStretch();
  scroll->setWidget(strip_);
  column->addWidget(scroll);
  connect(apply_, &QPushButton::clicked, this, [this] { startLogged(apply(), "filter page"); });
  // rebuild() touches the button, the preview, the hint and the tiles, so it comes after they are
  // built. The coroutines start last because they call rebuild() themselves.
  rebuild();
  startLogged(makeLooks(), "filter page");
  startLogged(loadDraft(), "filter page");
}

FilterPage::~FilterPage() {
  // The same JobStop went to each FFmpeg call, so one stop reaches whichever is running. A
  // coroutine that still gets a file afterwards finds the page gone and removes the file itself.
  jobs_->stop();
  // What this page made and nobody else owns goes with it.
  if (sample_) QFile::remove(*sample_);
  for (const QString& still : looks_) QFile::remove(still);
}

// rebuild() sets the hidden flag of each tile, so isHidden() picks out the failed presets even
// before the page is on screen, when isVisible() is false for them all.
std::vector<FilterTile*> FilterPage::tiles() const {
  std::vector<FilterTile*> shown;
  for (FilterTile* tile : tiles_)
    if (!tile->isHidden()) shown.push_back(tile);
  return shown;
}

QString FilterPage::hint() const { return hint_->text(); }

QCoro::Task<void> FilterPage::loadDraft() {
  auto shown = stillShown(this);
  auto loading = MediaDrafts::instance().load(kDraftKind, path_, unusableFilterDraft);
  const std::optional<Json> draft = co_await std::move(loading);
  if (!shown || !draft) co_return;
  const auto id = draft->find("filter");
  if (id == draft->end() || !id->is_string()) co_return;
  if (const MediaFilter* filter = findMediaFilter(QString::fromStdString(id->get<std::string>()))) {
    // Set directly and not through choose(), which would write the draft just read back to the
    // store.
    chosen_ = *filter;
    rebuild();
  }
}

// Works through the presets one after another, each still made from the small sample and not from
// the file itself. looksDone() is emitted after a failed sample too, so a listener is not left
// waiting while the page lives.
QCoro::Task<void> FilterPage::makeLooks() {
  auto shown = stillShown(this);
  QString sample;
  try {
    auto sampling = filterSample(path_, isVideo_, jobs_);
    sample = co_await std::move(sampling);
  } catch (const std::exception& error) {
    if (!shown) co_return;
    // Without a sample there is nothing to make stills from, so this failure ends the work and its
    // reason goes to the hint.
    problem_ = failureText(error);
    rebuild();
    emit looksDone();
    co_return;
  }
  if (!shown) {
    QFile::remove(sample);  // made for a page that is gone
    co_return;
  }
  // From here the destructor removes the file; until now this coroutine had to.
  sample_ = sample;
  rebuild();
  emit looksChanged();
  for (const MediaFilter& filter : mediaFilters()) {
    // The preset without a chain needs no still: lookOf() gives it the sample.
    if (filter.filterText.isEmpty()) continue;
    const QString id = filter.id;
    try {
      auto making = filterStill(sample, filter.filterText, jobs_);
      const QString still = co_await std::move(making);
      if (!shown) {
        // The destructor has already cleared away what was in looks_, so a still that arrives
        // later is removed here.
        QFile::remove(still);
        co_return;
      }
      looks_.insert(id, still);
    } catch (const std::exception&) {
      if (!shown) co_return;
      // One failed preset costs only its own tile, which rebuild() hides; the loop goes on to the
      // next.
      failed_.insert(id);
    }
    rebuild();
    emit looksChanged();
  }
  emit looksDone();
}

// Nothing means the still is not made yet or has failed; the preview and the tile then have no
// picture to show.
std::optional<QString> FilterPage::lookOf(const MediaFilter& filter) const {
  if (filter.filterText.isEmpty()) return sample_;
  const auto found = looks_.constFind(filter.id);
  return found == looks_.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

void FilterPage::choose(const MediaFilter& filter) {
  chosen_ = filter;
  rebuild();
  if (filter.filterText.isEmpty()) {
    // "Original" is also the choice of a page without a draft, so the draft is cleared and none is
    // stored for it.
    startLogged(MediaDrafts::instance().clear(kDraftKind, path_), "filter page");
  } else {
    Json draft = Json::object();
    draft["filter"] = filter.id.toStdString();
    MediaDrafts::instance().save(kDraftKind, path_, std::move(draft));
  }
}

QCoro::Task<void> FilterPage::apply() {
  // The button is disabled in both cases too; the test here keeps a second run from starting
  // however the call came about.
  if (chosen_.filterText.isEmpty() || busy_) co_return;
  auto shown = stillShown(this);
  busy_ = true;
  problem_.reset();
  rebuild();
  // Local copies, since the page and its fields can go while the job runs.
  const QString path = path_;
  const QString chain = chosen_.filterText;
  QString made;
  try {
    if (isVideo_) {
      auto filtering = filterVideo(path, chain, jobs_);
      made = co_await std::move(filtering);
    } else {
      auto filtering = filterPhoto(path, chain, jobs_);
      made = co_await std::move(filtering);
    }
  } catch (const std::exception& error) {
    if (!shown) co_return;
    busy_ = false;
    problem_ = failureText(error);
    rebuild();
    co_return;
  }
  if (!shown) {
    // Left while it ran: nobody takes the file, and the choice stays drafted.
    QFile::remove(made);
    co_return;
  }
  // The draft goes only once the new file exists, so a failed or abandoned run leaves the choice
  // stored. Clearing is one more await, hence the second look at the guard below it.
  auto clearing = MediaDrafts::instance().clear(kDraftKind, path);
  co_await std::move(clearing);
  if (!shown) {
    QFile::remove(made);
    co_return;
  }
  busy_ = false;
  Route* route = Route::of(this);
  if (route && route->navigator()) {
    if (route->isCurrent()) route->navigator()->pop(made); else route->navigator()->removeRoute(route);
  }
}

// Brings the widgets in line with chosen_, busy_, problem_, looks_, failed_ and sample_; call it
// after changing any of them. It can run as often as needed, because the preview and the tiles
// skip decoding when their path is the same.
void FilterPage::rebuild() {
  apply_->setEnabled(!busy_ && !chosen_.filterText.isEmpty());
  preview_->setPicture(lookOf(chosen_));
  preview_->setBusy(busy_);
  if (problem_) {
    hint_->setText(*problem_);
    colourText(hint_, &ColorScheme::error);
  } else {
    hint_->setText(chosen_.label + (isVideo_ ? QStringLiteral(": one frame shown; Apply puts it on the whole video, as a new one in the list.")
                                             : QStringLiteral(": Apply makes a new photo in the list; this one stays as it is.")));
    // Worked out from the theme it is given, with onSurface standing in where a scheme has no
    // variant colour.
    colourText(hint_, ThemeColour([](const ThemeData& theme) {
                 const QColor variant = theme.scheme.onSurfaceVariant;
                 return variant.isValid() ? variant : theme.scheme.onSurface;
               }));
  }
  for (FilterTile* tile : tiles_) {
    tile->setHidden(failed_.contains(tile->filter().id));
    tile->set(lookOf(tile->filter()), tile->filter().id == chosen_.id, !busy_);
  }
}

FilterTile::FilterTile(const MediaFilter& filter, QWidget* parent) : QWidget(parent), filter_(filter) {
  setObjectName(QStringLiteral("filter-tile-") + filter.id);
  setFixedSize(80, 116);
  setToolTip(filter.label);
  auto* layout = new QVBoxLayout(this);
  // The lower margin of 30 leaves 116 - 30 = 86, the height of the picture frame in paintEvent(),
  // so the busy mark is centred on the frame and not on the whole tile.
  layout->setContentsMargins(0, 0, 0, 30);
  auto* waiting = new KelvoBusyDot(18, &ColorScheme::primary, this);
  waiting->setObjectName(QStringLiteral("filter-tile-waiting"));
  layout->addWidget(waiting, 0, Qt::AlignCenter);
}

void FilterTile::set(std::optional<QString> picture, bool selected, bool tappable) {
  // Each rebuild() calls this on each tile, so the file is read only when the path has changed.
  if (picture != picture_) {
    picture_ = std::move(picture);
    image_ = QImage();
    if (picture_) {
      boundPictureDecoding();
      QImageReader reader(*picture_);
      const QSize size = reader.size();
      // Wide pictures are scaled down while decoding to save memory: 1000x750 is read as 200x150.
      // A very flat one, 1200x3, would come to height 0, so the height is held at 1 or more.
      if (size.isValid() && size.width() > 200) reader.setScaledSize(QSize(200, std::max(1, size.height() * 200 / size.width())));
      image_ = reader.read();
    }
    if (auto* waiting = findChild<QWidget*>(QStringLiteral("filter-tile-waiting"))) waiting->setVisible(image_.isNull());
  }
  selected_ = selected;
  tappable_ = tappable;
  setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void FilterTile::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Within the 80 wide tile the frame leaves 2 at each side. The picture is inset by 3 to 70x80,
  // and the selection ring, 3 thick and centred 1.5 inside the frame, fills just that gap.
  const QRectF frame(2, 0, 76, 86);
  const QRectF inner = frame.adjusted(3, 3, -3, -3);
  QPainterPath clip;
  clip.addRoundedRect(inner, 8, 8);
  if (image_.isNull()) {
    const QColor fill = theme.scheme.surfaceContainerHighest.isValid() ? theme.scheme.surfaceContainerHighest : theme.scheme.surface;
    p.fillPath(clip, fill);
  } else {
    p.save();
    p.setClipPath(clip);
    // The picture covers the frame and the clip cuts off the rest: 200x150 in 70x80 grows to about
    // 107x80 and loses some 18 at each side.
    const QSizeF cover = QSizeF(image_.size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(inner.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), image_);
    p.restore();
  }
  if (selected_) {
    p.setPen(QPen(theme.scheme.primary, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), 12, 12);
  }
  QFont font = theme.text.labelSmall.font();
  font.setWeight(selected_ ? QFont::Bold : QFont::Normal);
  p.setFont(font);
  p.setPen(theme.scheme.onSurface);
  const QRectF labelRect(4, 90, 72, 20);
  p.drawText(labelRect, Qt::AlignCenter, p.fontMetrics().elidedText(filter_.label, Qt::ElideRight, 72));
}

void FilterTile::mouseReleaseEvent(QMouseEvent* event) {
  // A release after the pointer was dragged off the tile is no tap.
  if (tappable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

}  // namespace kelvo
