// The browse list: a column inside the home screen's scroll area that is as
// tall as all its rows but holds widgets only for the rows in view (and a
// view's height above and below them). Headings and day bars are its own
// labels; grid cells and cards come from the owner's makers. The day bar of
// the group at the top of the view stays pinned there. A card's height is
// measured when its widget is made, again whenever its content asks for
// another size (a part of it shows or hides), and kept for the rest of the
// list's life.
// Grid rows and labels leaving the view are kept aside and pointed at the
// rows entering it, so scrolling makes few widgets.
#pragma once

#include "ui/browse_rows.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QLabel;

namespace kelvo {

class BrowseList final : public QWidget {
  Q_OBJECT
 public:
  using Maker = std::function<QWidget*(const CameraEntry& entry, QWidget* parent)>;
  // Points a grid cell made earlier at another entry; false when it cannot,
  // and a new cell is made.
  using Repointer = std::function<bool(QWidget* cell, const CameraEntry& entry)>;

  BrowseList(QScrollArea* scroller, Maker makeCell, Maker makeCard, Repointer repointCell = {},
             QWidget* parent = nullptr);

  // The list to show; the widgets of rows that stay are kept.
  void setEntries(std::vector<CameraEntry> shown, bool dayGrouped, BrowseRows::Run run);
  // Drops every widget made (and kept aside), so that the rows in view are
  // made afresh.
  void remake();
  const std::vector<CameraEntry>& entries() const { return shown_; }
  const BrowseRows& rows() const { return rows_; }
  bool dayGrouped() const { return dayGrouped_; }

  // The widgets made now, by row key, and the one pinned day bar.
  const std::map<QString, QWidget*>& made() const { return made_; }
  QLabel* pinned() const { return pinned_; }
  // The y of the list's top in the scroll area's content.
  int offsetInContent() const;

  QSize sizeHint() const override;

 signals:
  // The rows were laid out again (a new list, width or measured height).
  void laidOut();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();
  void fill();
  QString keyOf(const BrowseRow& row) const;
  QWidget* make(const BrowseRow& row);
  QLabel* label(const QString& text, bool heading, QWidget* parent) const;
  // Grid rows and labels not wanted now go aside, the rest is deleted.
  void release(QWidget* widget, BrowseRow::Kind kind);
  // Lays out the cells of a grid row's strip, pointed at `row`'s entries.
  void fillStrip(QWidget* strip, const BrowseRow& row);
  void dropSpares(std::size_t keep);

  QPointer<QScrollArea> scroller_;
  Maker makeCell_;
  Maker makeCard_;
  Repointer repointCell_;
  std::vector<CameraEntry> shown_;
  bool dayGrouped_ = false;
  BrowseRows::Run run_ = BrowseRows::Run::grid;
  BrowseRows rows_;
  std::map<QString, int> heights_;
  std::map<QString, QWidget*> made_;
  // Hidden widgets kept aside: grid strips, headings and day bars.
  std::map<BrowseRow::Kind, std::vector<QWidget*>> spares_;
  QLabel* pinned_;
  bool filling_ = false;
};

}  // namespace kelvo
