// The item pager: one item card per page over a fixed list of entries, the
// bar's title naming the item shown and, with two entries or more, its
// place ("  (5 of 12)"). Pages turn with the arrow buttons, the Left and
// Right keys, or a sideways swipe of the touchpad or wheel. A page follows its item by taken time and kind (a rename or
// an editor's result keeps it) and shows "Deleted." once it is gone.
#pragma once

#include "services/camera_browse.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace kelvo {

class ElidedLabel;
class IconButton;
class TakenItems;

class ItemPager final : public QWidget {
  Q_OBJECT
 public:
  ItemPager(TakenItems& taken, std::vector<CameraEntry> entries, int start, std::function<void(int)> onPage,
            QWidget* parent = nullptr);

  int index() const { return index_; }
  void show(int index);
  QString titleText() const;
  // The page's content: the card, or the "Deleted." text.
  QWidget* pageContent() const { return content_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  // The roll's item the page shown follows: the one of its entry's taken
  // time and kind, renamed or replaced since; nothing once it is gone.
  std::optional<CameraItem> currentItem() const;
  // A sideways scroll of `dx` eighths of a degree; true when it was one.
  bool swiped(int dx, int dy);

  TakenItems& taken_;
  std::vector<CameraEntry> entries_;
  // The name each page's item had when last seen: a page whose item went
  // keeps the name it went under (renamed first, say).
  std::vector<QString> names_;
  int index_;
  std::function<void(int)> onPage_;
  ElidedLabel* title_;
  IconButton* previous_;
  IconButton* next_;
  QScrollArea* scroller_;
  QWidget* content_ = nullptr;
  int swipe_ = 0;             // sideways scrolling not yet turned into a page
  QElapsedTimer lastTurn_;    // one page per swipe: the rest of it is let go
};

}  // namespace kelvo
