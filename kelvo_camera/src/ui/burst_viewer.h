// The viewer of one kept burst: black, the burst's photo (its cover) first,
// then every shot, one page at a time (arrow keys, a swipe, a sideways
// wheel), each picture whole and centred, zoomed with the wheel and moved
// by dragging. The title counts the pages; the caption tells what the
// index says of the shot. The stills made for it go when it closes.
#pragma once

#include "services/burst_archive.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QStackedWidget;

namespace kelvo {

class KelvoBusyDot;

// The caption of page `page` (0: the burst's photo): from frame page - 1
// its "round", then "😀" when "allSmiling", "👁" when "nobodyBlinking",
// "💨" when "blurry", joined by two blanks; empty when there is nothing.
QString burstCaption(const std::vector<Json>& frames, int page);

class BurstViewer final : public QWidget {
  Q_OBJECT
 public:
  explicit BurstViewer(BurstArchiveEntry entry, QWidget* parent = nullptr);
  ~BurstViewer() override;

  const std::optional<OpenedBurst>& opened() const { return opened_; }
  int page() const { return page_; }
  int pageCount() const;
  QString title() const;
  QString caption() const;
  void showPage(int page);
  // Tells the user in the window's banner; nothing once the viewer is gone.
  void say(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static QCoro::Task<void> runOpen(QPointer<BurstViewer> viewer, BurstArchiveEntry entry);
  void adopt(OpenedBurst opened);
  void refresh();

  BurstArchiveEntry entry_;
  std::optional<OpenedBurst> opened_;
  int page_ = 0;
  QLabel* title_ = nullptr;
  QLabel* caption_ = nullptr;
  KelvoBusyDot* busy_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  std::optional<QPoint> swipeFrom_;
};

}  // namespace kelvo
