// The media viewer: photos and videos one at a time on a black full page,
// paged sideways (by dragging with any pointer: the page follows it and
// slides on or back in 250 ms; or by the arrows). Photos zoom up to 8
// times (wheel or pinch), and a zoomed photo pans instead of paging; videos
// play in place. A bar at the bottom right offers
// Share, Copy, Save, Edit and OK for the item shown, plus the caller's own
// controls.
//
//   co_await MediaViewerPage::open(this, items, {.start = 3});
#pragma once

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

// One item of the viewer.
struct ViewableMedia {
  QString path;  // may be empty: then the photo controls that need a file are left out
  bool isVideo = false;
  QString name;  // also the suggested name when saving
  QString mime;  // handed to sharing
  std::optional<QString> details;
  std::function<void()> onEdit;  // behind a photo's Edit control
  // A sound: played through the sound route (never the video player), with
  // a video's controls.
  bool isSound = false;

  // The picture control of the item: the file decoded and fitted whole, or
  // a broken-picture symbol when it does not decode.
  QWidget* image(QWidget* parent = nullptr) const;
};

// One extra control of the caller; it is handed the viewer it was pressed
// in (a viewer opened again by Forward is another page).
struct MediaViewerAction {
  QString icon;
  QString label;
  std::function<void(QWidget* viewer)> onPressed;
};

class MediaViewerPage;

struct MediaViewerOptions {
  int start = 0;
  bool controls = true;
  std::vector<MediaViewerAction> actions;
};

class MediaViewerPage final : public QWidget {
  Q_OBJECT
 public:
  MediaViewerPage(std::vector<ViewableMedia> items, MediaViewerOptions options, QWidget* parent = nullptr);
  ~MediaViewerPage() override;

  // Pushes the viewer on the navigator of `context`; completes when it is
  // closed. `items` holds at least one item.
  static QCoro::Task<void> open(QWidget* context, std::vector<ViewableMedia> items, MediaViewerOptions options = {});

  // What it shows, for tests and accessibility.
  int at() const { return at_; }
  bool zoomed() const { return zoomed_; }
  bool busy() const { return busy_; }
  QString title() const;
  QStringList controlLabels() const;       // the control bar, left to right
  bool controlActive(const QString& label) const;
  void pressControl(const QString& label);  // as a tap on it
  void go(int index);                       // as the arrows do
  bool dragsPages() const { return !zoomed_; }
  // The zoom of the photo shown (1 when fitted); setting it is what the
  // zoom gestures do.
  void zoomShownTo(double scale);
  QWidget* pageWidget(int index) const;

 private:
  struct Control {
    QString icon;
    QString label;
    std::function<void()> onTap;  // none: dimmed and inactive
  };

  void rebuild();
  void showPage(int index, int direction);
  QWidget* makePage(int index);
  std::vector<Control> controlsOf(const ViewableMedia& item);
  std::vector<Control> allControls();
  void close();
  void edit();
  void say(const QString& text);
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> job);
  QCoro::Task<void> share(ViewableMedia item);
  QCoro::Task<void> shareVideo(ViewableMedia item);
  QCoro::Task<void> copy(ViewableMedia item);
  QCoro::Task<void> save(ViewableMedia item);
  void zoomChanged(bool zoomed);
  void followDrag(int offset);
  void settleBack();
  void stopSettling();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Left and Right page as the arrows do; Esc closes as OK does.
  void keyPressEvent(QKeyEvent* event) override;
  // Shown, it takes the keyboard unless a control of its own has it.
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<ViewableMedia> items_;
  MediaViewerOptions options_;
  int at_ = 0;
  bool zoomed_ = false;
  bool busy_ = false;
  std::vector<Control> shownControls_;

  QWidget* bar_ = nullptr;
  QWidget* nameLine_ = nullptr;
  QWidget* detailLine_ = nullptr;
  QWidget* pager_ = nullptr;
  QWidget* page_ = nullptr;     // the page shown
  QWidget* leaving_ = nullptr;  // the page sliding out
  QWidget* previous_ = nullptr;
  QWidget* next_ = nullptr;
  QWidget* controlBar_ = nullptr;
  int dragFrom_ = -1;
  int dragOffset_ = 0;
  QPointer<QVariantAnimation> settle_;  // a page going back after a short drag
};

}  // namespace kelvo
