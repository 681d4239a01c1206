/*
 * Shows a list of photos, videos and sounds one page at a time, with paging by arrows, keys or
 * sideways drags and a bar of controls for the item shown. at_ is the index of the current item:
 * go and the drag handler lead to showPage, which swaps the page widget and ends in rebuild, and
 * rebuild derives the titles, arrows and buttons from at_ and busy_. The file jobs go through run,
 * which greys their buttons while one works and turns a failure into a message. Code that touches
 * members after an await first checks that the page is still shown.
 */
#include "ui/media_viewer.h"

#include "text/plain_label.h"
#include "ui/audio_preview.h"
#include "ui/black_page.h"
#include "ui/discard_widget.h"
#include "ui/inline_video.h"
#include "ui/job_failure.h"
#include "ui/screen_picture.h"
#include "ui/zoom_picture.h"

#include "services/camera_media.h"
#include "services/file_save.h"
#include "services/image_clipboard.h"
#include "services/photo_file.h"

#include "kelvo/share/share_service.h"

#include "background.h"
#include "engine_binding.h"
#include "icon_button.h"
#include "messages/notification_bar.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "still_shown.h"
#include "text_style.h"
#include "worker.h"

#include <QAbstractButton>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelvo {
namespace {

constexpr int kSlideMs = 250;
// The control bar's distance from the page's edges.
constexpr int kBarMargin = 16;

// The faint light edge of the bar and the arrows: their dark translucent
// fill alone vanishes where the page is black (beside a photo that does not
// fill the page's width, or under a video), and they would seem to end at
// the picture's edge.
QPen edgePen(bool active) {
  QPen pen(QColor(255, 255, 255, active ? 72 : 40));
  pen.setWidthF(1);
  return pen;
}

// One control of the bar: its icon over its label, white, or 38 % white
// and inactive without a callback.
class BarControl final : public QAbstractButton {
 public:
  BarControl(const QString& icon, const QString& label, bool active, QWidget* parent)
      : QAbstractButton(parent), icon_(icon) {
    setText(label);
    setAccessibleName(label);
    setEnabled(active);
    setCursor(Qt::PointingHandCursor);
  }
  // At least 64 wide, and as wide as its whole label.
  QSize sizeHint() const override {
    // A 40 pixel label asks for 52 and gets 64; a 70 pixel one gets 82. The 12 spare pixels exceed
    // the 4 that paintEvent keeps back, so a control at its hinted width shows its label uncut.
    return {std::max(64, QFontMetrics(labelFont()).horizontalAdvance(text()) + 12), 48};
  }
  // Smaller than the hint, so the row can squeeze its controls when the bar is held to the page's
  // width; paintEvent then shortens the label with an ellipsis.
  QSize minimumSizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor colour = isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 97);
    painter.setPen(colour);
    painter.setFont(iconFont(24));
    painter.drawText(QRect(0, 2, width(), 26), Qt::AlignCenter, icon_);
    painter.setFont(labelFont());
    painter.drawText(QRect(0, 30, width(), 16), Qt::AlignCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4));
  }

 private:
  // Used for both measuring and painting; if the two differed, sizeHint would no longer fit the
  // drawn label.
  static QFont labelFont() {
    QFont font;
    font.setPixelSize(12);
    return font;
  }

  QString icon_;
};

// A round dark translucent button with a white chevron.
class ArrowButton final : public IconButton {
 public:
  ArrowButton(const QString& glyph, const QString& tip, QWidget* parent) : IconButton(glyph, tip, parent) {
    setButtonSize(48);
    setGlyphSize(32);
    setForeground(Qt::white);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // This painter lives in its own block so that it has ended before the base class paints the
      // chevron: Qt allows one active painter on a widget at a time.
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(edgePen(isEnabled()));
      painter.setBrush(QColor(0, 0, 0, isEnabled() ? 110 : 50));
      painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    IconButton::paintEvent(event);
  }
};

// The dark rounded backing of the control bar. It draws no controls itself; rebuild fills it with
// a row of BarControl children.
class ControlBox final : public QWidget {
 public:
  explicit ControlBox(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(edgePen(true));
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }
};

// Takes the path by value so the coroutine's frame owns it; a reference could dangle once the
// caller's string is gone.
QCoro::Task<std::optional<QString>> pathAnswer(QString path) { co_return path; }

// A sound's card in a page `room` wide: the page less its margins, kept
// between 160 and 480.
int soundWidth(int room) { return std::clamp(room - 48, 160, 480); }

QLabel* titleLine(QWidget* parent, int pixels, bool bold, QColor colour) {
  auto* label = plainLabel(parent);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  // Keeps a name that contains markup literal, where QLabel's automatic format could render it as
  // rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The label's own text may be cut short, so the whole text is kept as the accessible name and in
// the "fullText" property. A negative width counts as 0.
void setElided(QLabel* label, const QString& text, int width) {
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, width)));
  label->setAccessibleName(text);
  label->setProperty("fullText", text);
}

}  // namespace

QWidget* ViewableMedia::image(QWidget* parent) const { return new ScreenPicture(path, QColor(), parent); }

// The order matters: at_ is set before title() reads it, and the title lines, bar, pager, arrows
// and control bar all exist before showPage, whose rebuild uses each of them.
MediaViewerPage::MediaViewerPage(std::vector<ViewableMedia> items, MediaViewerOptions options, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), options_(std::move(options)) {
  // Has to come before the clamp: with no items its upper bound would be -1, below the lower one,
  // which std::clamp does not allow. It also lets the other methods index items_ with at_
  // unchecked.
  if (items_.empty()) throw std::invalid_argument("the viewer needs an item");
  // With three items, a start of 9 opens the last one (index 2) and a start of -1 the first.
  at_ = std::clamp(options_.start, 0, int(items_.size()) - 1);
  QVBoxLayout* column = blackPageColumn(this);
  auto* titles = new QWidget;
  auto* lines = new QVBoxLayout(titles);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  nameLine_ = titleLine(titles, 16, true, Qt::white);
  nameLine_->setObjectName(QStringLiteral("name"));
  detailLine_ = titleLine(titles, 12, false, QColor(255, 255, 255, 179));
  detailLine_->setObjectName(QStringLiteral("details"));
  lines->addWidget(nameLine_);
  lines->addWidget(detailLine_);
  bar_ = new KelvoAppBar(
      {.title = title(), .titleWidget = titles, .background = QColor(Qt::black), .foreground = QColor(Qt::white)},
      this);
  column->addWidget(bar_);

  pager_ = new QWidget(this);
  // The page widgets are children of the pager, so mouse events they leave unhandled arrive here,
  // and eventFilter makes drags of them.
  pager_->installEventFilter(this);
  column->addWidget(pager_, 1);

  // The two arrows are made together or not at all, which is why rebuild and resizeEvent test only
  // previous_ before using both.
  if (items_.size() >= 2) {
    auto* previous = new ArrowButton(QStringLiteral("chevron_left"), QStringLiteral("Previous"), pager_);
    auto* next = new ArrowButton(QStringLiteral("chevron_right"), QStringLiteral("Next"), pager_);
    connect(previous, &QAbstractButton::clicked, this, [this] { go(at_ - 1); });
    connect(next, &QAbstractButton::clicked, this, [this] { go(at_ + 1); });
    previous_ = previous;
    next_ = next;
  }
  controlBar_ = new ControlBox(pager_);
  controlBar_->setObjectName(QStringLiteral("controls"));
  setFocusPolicy(Qt::StrongFocus);
  // Direction 0 puts the first page in place without a slide.
  showPage(at_, 0);
}

MediaViewerPage::~MediaViewerPage() = default;

// Takes the keyboard focus so the arrow keys and Escape work at once, but leaves it alone when a
// widget inside the page already has it.
void MediaViewerPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

void MediaViewerPage::keyPressEvent(QKeyEvent* event) {
  // Arrow keys on a numeric keypad, and on macOS the ordinary ones too, carry the keypad modifier,
  // so it counts as no modifier. Ctrl+Left, for instance, goes on to the base class.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    switch (event->key()) {
      case Qt::Key_Left: go(at_ - 1); return;
      case Qt::Key_Right: go(at_ + 1); return;
      case Qt::Key_Escape: close(); return;
      default: break;
    }
  }
  QWidget::keyPressEvent(event);
}

// Completes when the pushed route does, or at once without a navigator. `context` is used only
// before the first suspension, so it need not outlive the call.
QCoro::Task<void> MediaViewerPage::open(QWidget* context, std::vector<ViewableMedia> items,
                                        MediaViewerOptions options) {
  Navigator* navigator = Navigator::of(context, true);
  if (!navigator) co_return;
  // The builder keeps its own copies of the items and options, so each time the route builds its
  // page it starts from the same list.
  auto route = std::make_unique<PageRoute>(
      [items, options] { return new MediaViewerPage(items, options); }, RouteSettings{QStringLiteral("media viewer"), {}});
  auto pushed = navigator->push(std::move(route));
  co_await std::move(pushed);
}

// Gives for example "2 of 5 · beach.jpg"; a single unnamed item gives an empty title. It serves
// the app bar's title and accessible name, while rebuild fills the two visible lines separately.
QString MediaViewerPage::title() const {
  QStringList parts;
  if (items_.size() >= 2) parts << QStringLiteral("%1 of %2").arg(at_ + 1).arg(items_.size());
  if (!items_[std::size_t(at_)].name.isEmpty()) parts << items_[std::size_t(at_)].name;
  return parts.join(QStringLiteral(" · "));
}

// Only the current item has a page to answer; a page still sliding out is not reported, even when
// its index is asked for.
QWidget* MediaViewerPage::pageWidget(int index) const { return index == at_ ? page_ : nullptr; }

// Makes a new page widget under the pager without showing it; showPage does that. Sound is tested
// first, so an item marked both sound and video gets the sound card.
QWidget* MediaViewerPage::makePage(int index) {
  const ViewableMedia& item = items_[std::size_t(index)];
  if (item.isSound) {
    auto* holder = new QWidget(pager_);
    holder->setObjectName(QStringLiteral("sound%1").arg(index));
    // Its width follows the page's once the page is laid out (resizeEvent).
    auto* sound = new AudioPreview(item.path, holder);
    auto* centre = new QGridLayout(holder);
    centre->addWidget(sound, 0, 0, Qt::AlignCenter);
    return holder;
  }
  if (item.isVideo) {
    auto* holder = new QWidget(pager_);
    holder->setObjectName(QStringLiteral("video%1").arg(index));
    const QString path = item.path;
    // The sizes are kept at 1 or more in case the pager has no extent yet; resizeEvent passes the
    // real room on through setSpace. The source captures a copy of the path, not the item
    // reference.
    auto* video = new InlineVideo({.source = [path] { return pathAnswer(path); },
                                   .label = QString(),
                                   .width = std::max(1, pager_->width()),
                                   .height = std::max(1, pager_->height()),
                                   .labelColour = QColor(Qt::white)},
                                  holder);
    video->setObjectName(QStringLiteral("video%1").arg(index));
    // Centred in the page, also once it plays and takes the video's shape.
    auto* centre = new QGridLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(video, 0, 0, Qt::AlignCenter);
    return holder;
  }
  QPointer<MediaViewerPage> self(this);
  auto* zoom = new ZoomPicture(item.image(), [self](bool zoomed) {
    if (self) self->zoomChanged(zoomed);
  }, pager_);
  return zoom;
}

// A repeated report changes nothing and so costs no rebuild. While zoomed_ is set, eventFilter
// starts no paging drag.
void MediaViewerPage::zoomChanged(bool zoomed) {
  if (zoomed_ == zoomed) return;
  zoomed_ = zoomed;
  rebuild();
}

// Does nothing on a video or sound page, where the cast answers null.
void MediaViewerPage::zoomShownTo(double scale) {
  if (auto* zoom = qobject_cast<ZoomPicture*>(page_)) zoom->zoomTo(scale);
}

// The arrows and keys pass at_ - 1 or at_ + 1 unchecked, so both ends are guarded here: with three
// items, Right on the last asks for 3 and is ignored.
void MediaViewerPage::go(int index) {
  if (index < 0 || index >= int(items_.size()) || index == at_) return;
  showPage(index, index > at_ ? 1 : -1);
}

// Direction 1 brings the new page in from the right, -1 from the left, and 0 swaps at once. At
// most two pages are held: page_ and, during a slide, leaving_.
void MediaViewerPage::showPage(int index, int direction) {
  // A page scrolled away goes, with its player.
  discardWidget(leaving_);
  leaving_ = page_;
  at_ = index;
  // A new page starts unzoomed; a flag left over from the last photo would block dragging on this
  // one.
  zoomed_ = false;
  page_ = makePage(index);
  page_->setGeometry(pager_->rect());
  page_->show();
  // Puts the new page beneath the arrows and the control bar, which are its siblings in the pager.
  page_->lower();
  if (leaving_ && direction != 0 && isVisible()) {
    auto* slide = new QVariantAnimation(this);
    slide->setDuration(kSlideMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    const int width = pager_->width();
    // The slide goes on from where a drag left the page.
    const int start = leaving_->x();
    QPointer<QWidget> from(leaving_);
    QPointer<QWidget> to(page_);
    to->move(start + direction * width, 0);
    connect(slide, &QVariantAnimation::valueChanged, this, [from, to, width, direction, start](const QVariant& value) {
      // Width 800, direction 1, the old page dragged to -200: x runs from -200 to -200 + (-800 +
      // 200) = -800, and the new page, kept one width to the right, from 600 to 0.
      const int x = start + int(std::lround(value.toDouble() * (-direction * width - start)));
      if (from) from->move(x, 0);
      if (to) to->move(x + direction * width, 0);
    });
    // A newer page change may have put another page in leaving_ by now; the comparison keeps this
    // slide from discarding a page that belongs to the later one.
    connect(slide, &QVariantAnimation::finished, this, [this, from] {
      if (from && from == leaving_) {
        discardWidget(leaving_);
        leaving_ = nullptr;
      }
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    discardWidget(leaving_);
    leaving_ = nullptr;
  }
  rebuild();
}

// A control without a callback is drawn inactive. While a job runs that holds for Share, Copy and
// Save, but Edit and OK stay live. OK has to remain last, since allControls cuts off the last
// entry. The callbacks copy the item, so a job keeps its own item even if the user pages on.
std::vector<MediaViewerPage::Control> MediaViewerPage::controlsOf(const ViewableMedia& item) {
  std::vector<Control> controls;
  const bool idle = !busy_;
  if (item.isVideo || item.isSound) {
    controls.push_back({QStringLiteral("share"), QStringLiteral("Share"),
                        idle ? std::function<void()>([this, item] { startLogged(run([this, item] { return shareVideo(item); }), "media viewer"); })
                             : nullptr});
  } else {
    // A photo without a path has no file to share, copy or save, so those three are left out
    // rather than greyed.
    if (!item.path.isEmpty()) {
      auto job = [this, item](auto which) -> std::function<void()> {
        if (busy_) return nullptr;
        return [this, item, which] {
          startLogged(run([this, item, which] { return (this->*which)(item); }), "media viewer");
        };
      };
      controls.push_back({QStringLiteral("share"), QStringLiteral("Share"), job(&MediaViewerPage::share)});
      controls.push_back({QStringLiteral("content_copy"), QStringLiteral("Copy"), job(&MediaViewerPage::copy)});
      controls.push_back({QStringLiteral("save"), QStringLiteral("Save"), job(&MediaViewerPage::save)});
    }
    if (item.onEdit) controls.push_back({QStringLiteral("edit"), QStringLiteral("Edit"), [this] { edit(); }});
  }
  controls.push_back({QStringLiteral("check"), QStringLiteral("OK"), [this] { close(); }});
  return controls;
}

// The caller's actions go between the standard controls and OK: a photo with a path and one action
// "Use" gives Share, Copy, Save, Use, OK. With the standard controls off, actions still get an OK;
// with neither, the list is empty and rebuild hides the bar.
std::vector<MediaViewerPage::Control> MediaViewerPage::allControls() {
  std::vector<Control> standard;
  if (options_.controls) standard = controlsOf(items_[std::size_t(at_)]);
  if (options_.actions.empty()) return standard;
  std::vector<Control> all;
  if (!standard.empty()) all.assign(standard.begin(), standard.end() - 1);  // all but OK
  for (const MediaViewerAction& action : options_.actions) {
    std::function<void()> onTap;
    if (!busy_ && action.onPressed) onTap = [this, pressed = action.onPressed] { pressed(this); };
    all.push_back({action.icon, action.label, onTap});
  }
  all.push_back({QStringLiteral("check"), QStringLiteral("OK"), [this] { close(); }});
  return all;
}

QStringList MediaViewerPage::controlLabels() const {
  QStringList labels;
  for (const Control& control : shownControls_) labels << control.label;
  return labels;
}

// Answers for the first control with that label; a label not on the bar counts as inactive.
bool MediaViewerPage::controlActive(const QString& label) const {
  for (const Control& control : shownControls_)
    if (control.label == label) return bool(control.onTap);
  return false;
}

// Clicks on the bar arrive here by label, and the first active control with that label runs.
// Labels on one bar therefore have to differ.
void MediaViewerPage::pressControl(const QString& label) {
  for (const Control& control : shownControls_) {
    if (control.label != label || !control.onTap) continue;
    std::function<void()> tap = control.onTap;  // the tap may rebuild the bar
    tap();
    // Leaves the loop at once: the tap may have replaced shownControls_, and going on would use
    // iterators into the old list.
    return;
  }
}

// Brings everything around the page in line with the current item and busy_. The page widget
// itself is kept, so a playing video goes on through a rebuild.
void MediaViewerPage::rebuild() {
  const ViewableMedia& item = items_[std::size_t(at_)];
  bar_->setAccessibleName(title());
  auto* name = static_cast<QLabel*>(nameLine_);
  auto* details = static_cast<QLabel*>(detailLine_);
  // Leaves 72 pixels of the width out of the titles' room but keeps at least 40: a page 400 wide
  // gives 328, one 90 wide gives 40.
  const int room = std::max(40, width() - 72);
  name->setVisible(!item.name.isEmpty());
  setElided(name, item.name, room);
  QStringList second;
  if (items_.size() >= 2) second << QStringLiteral("%1 of %2").arg(at_ + 1).arg(items_.size());
  if (item.details && !item.details->isEmpty()) second << *item.details;
  const QString secondLine = second.join(QStringLiteral(" · "));
  details->setVisible(!secondLine.isEmpty());
  setElided(details, secondLine, room);

  if (previous_) {
    previous_->setEnabled(at_ > 0);
    next_->setEnabled(at_ < int(items_.size()) - 1);
  }

  shownControls_ = allControls();
  // The button whose click led here may be among these, so they are taken out now and deleted
  // later, not on the spot.
  for (QWidget* old : controlBar_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) discardWidget(old);
  // A widget holds one layout at a time, so the old row has to go before a new one can be set.
  delete controlBar_->layout();
  controlBar_->setVisible(!shownControls_.empty());
  if (!shownControls_.empty()) {
    auto* row = new QHBoxLayout(controlBar_);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    for (const Control& control : shownControls_) {
      auto* button = new BarControl(control.icon, control.label, bool(control.onTap), controlBar_);
      // The button remembers only its label; pressControl looks up the callback at the press, in
      // the controls then shown.
      const QString label = control.label;
      connect(button, &QAbstractButton::clicked, this, [this, label] { pressControl(label); });
      row->addWidget(button);
      // Shown at once, also in a bar already on screen, so the bar's size
      // counts it.
      button->show();
    }
  }
  // The bar's size may have changed with its controls, so everything is placed again. The handler
  // never reads its event, which makes null fine here.
  resizeEvent(nullptr);
}

// Places the page, arrows and bar; rebuild and the pager's own resize call it too. The pager check
// covers a resize that comes before the constructor has made it.
void MediaViewerPage::resizeEvent(QResizeEvent*) {
  if (!pager_) return;
  if (page_) {
    // A video page ends above the bar, so the bar never lies over the
    // player's own controls; a photo keeps the whole page under it.
    QRect room = pager_->rect();
    // isHidden looks only at the bar's own flag; isVisible would also be false before the window
    // is shown. With a pager 600 high and a bar of 60, the bottom goes from 599 to 507, and the
    // bar begins at 524, a margin lower.
    if (items_[std::size_t(at_)].isVideo && !controlBar_->isHidden())
      room.setBottom(std::max(room.top(), room.bottom() - controlBar_->sizeHint().height() - 2 * kBarMargin));
    page_->setGeometry(room);
    if (auto* video = page_->findChild<InlineVideo*>()) video->setSpace(room.width(), room.height());
    if (auto* sound = page_->findChild<AudioPreview*>()) sound->setFixedWidth(soundWidth(room.width()));
  }
  const int middle = pager_->height() / 2 - 24;
  if (previous_) {
    previous_->move(8, middle);
    next_->move(pager_->width() - next_->width() - 8, middle);
    previous_->raise();
    next_->raise();
  }
  // The bar lies over the bottom right corner whenever it has controls,
  // also before the page is first shown.
  // It is never wider than the page less its margins: its controls then
  // share the room.
  if (!controlBar_->isHidden()) {
    const QSize wanted = controlBar_->sizeHint();
    // In a pager 320 wide, a bar that wants 400 gets 320 - 32 = 288 and sits at x = 16, with a
    // margin on each side.
    controlBar_->resize(std::max(0, std::min(wanted.width(), pager_->width() - 2 * kBarMargin)), wanted.height());
    controlBar_->move(std::max(kBarMargin, pager_->width() - controlBar_->width() - kBarMargin),
                      pager_->height() - controlBar_->height() - kBarMargin);
    controlBar_->raise();
  }
}

// dragFrom_ holds the x of the press, or -1 when no drag is on. Positions are in the pager's
// coordinates, so they stay steady while the page moves under the pointer. Events are watched, not
// consumed: each goes on to the base class.
bool MediaViewerPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched != pager_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::Resize) resizeEvent(nullptr);
  // Dragging sideways pages, with any pointer, unless the photo is zoomed:
  // the page follows the pointer, then slides on to the next page or back.
  // A press soon after a tap comes as a double click; it starts a drag too.
  const bool pressed = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  if (pressed && !zoomed_) {
    // A page still gliding back would otherwise be moved by the animation and the drag at once.
    stopSettling();
    dragFrom_ = int(static_cast<QMouseEvent*>(event)->position().x());
    dragOffset_ = 0;
  } else if (event->type() == QEvent::MouseMove && dragFrom_ >= 0) {
    // The photo was zoomed in the middle of a drag: the drag ends here and the page returns to its
    // place.
    if (zoomed_) {
      dragFrom_ = -1;
      settleBack();
    } else {
      followDrag(int(static_cast<QMouseEvent*>(event)->position().x()) - dragFrom_);
    }
  } else if (event->type() == QEvent::MouseButtonRelease && dragFrom_ >= 0) {
    const int moved = int(static_cast<QMouseEvent*>(event)->position().x()) - dragFrom_;
    dragFrom_ = -1;
    const int target = moved < 0 ? at_ + 1 : at_ - 1;
    // The drag must pass a sixth of the width, and at least 40 pixels: at 600 wide, -120 goes to
    // the next page while 90 slides back. At either end of the list the page slides back too.
    if (!zoomed_ && std::abs(moved) > std::max(40, pager_->width() / 6) && target >= 0 && target < int(items_.size())) {
      showPage(target, moved < 0 ? 1 : -1);
    } else {
      settleBack();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// `offset` is the whole distance since the press, not the last step. On the first page a pull of
// 90 to the right moves it 30; a lone item resists both ways.
void MediaViewerPage::followDrag(int offset) {
  if (!page_) return;
  // Past the first or the last page the page moves a third as far.
  const bool beyond = (offset > 0 && at_ == 0) || (offset < 0 && at_ == int(items_.size()) - 1);
  dragOffset_ = beyond ? offset / 3 : offset;
  page_->move(dragOffset_, 0);
}

void MediaViewerPage::settleBack() {
  stopSettling();
  dragOffset_ = 0;
  if (!page_ || page_->x() == 0) return;
  auto* settle = new QVariantAnimation(this);
  settle->setDuration(kSlideMs);
  settle->setEasingCurve(QEasingCurve::OutCubic);
  settle->setStartValue(page_->x());
  settle->setEndValue(0);
  // The page may be replaced and deleted before the animation ends; the guarded pointer then turns
  // null and the remaining steps do nothing.
  QPointer<QWidget> page(page_);
  connect(settle, &QVariantAnimation::valueChanged, this, [page](const QVariant& value) {
    if (page) page->move(value.toInt(), 0);
  });
  settle_ = settle;
  settle->start(QAbstractAnimation::DeleteWhenStopped);
}

// Leaves the page at the x it had reached. The animation was started with DeleteWhenStopped, so
// stopping also disposes of it.
void MediaViewerPage::stopSettling() {
  if (settle_) settle_->stop();
}

// Does nothing outside a route or once the route is no longer active, so a repeated call has no
// further effect.
void MediaViewerPage::close() {
  Route* route = Route::of(this);
  if (!route || !route->isActive()) return;
  Navigator* navigator = route->navigator();
  if (!navigator) return;
  // Closed from its own page, as Back closes it (Forward opens it again);
  // from under another page or a pop-up, it is only taken away.
  if (route->isCurrent() && navigator->pop()) return;
  navigator->removeRoute(route);
}

void MediaViewerPage::edit() {
  // Copied before closing, since close may take this page and its items away; nothing of the page
  // is used after it.
  const std::function<void()> onEdit = items_[std::size_t(at_)].onEdit;
  close();
  if (onEdit) onEdit();
}

void MediaViewerPage::say(const QString& text) { NotificationBar::show(this, text); }

// One job at a time: a second call while busy_ is set returns at once. The first rebuild greys the
// job buttons, the last one wakes them.
QCoro::Task<void> MediaViewerPage::run(std::function<QCoro::Task<void>()> job) {
  if (busy_) co_return;
  busy_ = true;
  rebuild();
  auto shown = stillShown(this);
  // The job moves into failureOf, whose frame keeps the function and its captures alive while it
  // runs. Failures come back as text, so a job that throws still reaches the lines that clear
  // busy_.
  auto running = failureOf(std::move(job));
  const std::optional<QString> failure = co_await std::move(running);
  if (!shown) co_return;
  if (failure) say(QStringLiteral("Could not do that: ") + *failure);
  busy_ = false;
  rebuild();
}

// A missing service is thrown rather than told here, so run words it like other failures, after
// "Could not do that: ".
QCoro::Task<void> MediaViewerPage::share(ViewableMedia item) {
  ShareService* service = kelvo::service<ShareService>();
  if (!service) throw CameraMediaException(QStringLiteral("Nothing on this system can share files."));
  auto sharing = service->shareFiles({SharedFile{item.path, item.mime}});
  co_await std::move(sharing);
}

// Serves sounds as well as videos. An empty path ends quietly, with no message.
QCoro::Task<void> MediaViewerPage::shareVideo(ViewableMedia item) {
  // The captions question answers "the file as it is" in this system, so
  // the video's own file is shared.
  if (item.path.isEmpty()) co_return;
  auto sharing = share(item);
  co_await std::move(sharing);
}

QCoro::Task<void> MediaViewerPage::copy(ViewableMedia item) {
  auto shown = stillShown(this);
  const QString path = item.path;
  // Read as an editor reads a photo: a regular file no larger than any
  // picture, refused by its size before a byte of it is read. A refusal
  // is the job's failure, told as every other one.
  auto reading = onWorker([path] { return readPhotoFile(path, PhotoUse::copy); });
  const QByteArray bytes = co_await std::move(reading);
  if (!shown) co_return;
  auto writing = ImageClipboard::write(bytes);
  const bool copied = co_await std::move(writing);
  if (!shown) co_return;
  say(copied ? QStringLiteral("Copied: paste it anywhere.") : QStringLiteral("Could not copy it."));
}

// No answer from the saver means nothing is said; otherwise its own sentence is shown as it
// stands.
QCoro::Task<void> MediaViewerPage::save(ViewableMedia item) {
  auto shown = stillShown(this);
  auto saving = saveFileToDevice(FileToSave{item.path}, item.name);
  const std::optional<QString> answer = co_await std::move(saving);
  if (!shown || !answer) co_return;
  say(*answer);
}

}  // namespace kelvo
