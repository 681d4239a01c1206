// The browse filter row's sheets: Dates, Folders and Places choose the
// months, folders and places of the filter set in one shared frame (a
// header with "Select all", "Undo", "Clear" and "Done" over switch rows),
// and Sort chooses the sort order from a menu sheet. Each choosing sheet
// works on a copy of the set it was given and answers that copy on "Done",
// nothing when it is dismissed.
#pragma once

#include "services/camera_browse.h"
#include "services/camera_enums.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace kelvo {

class MediaPlaces;

// The frame of a choosing sheet. Its rows are made by `rows` from the
// working set each time the set changes; `choices` are the members that
// have rows.
class ChoiceSheet final : public QWidget {
  Q_OBJECT
 public:
  using Keys = std::vector<QString>;
  using Rows = std::function<void(ChoiceSheet& sheet, QVBoxLayout* column)>;

  ChoiceSheet(QString title, Keys initial, Rows rows, QWidget* parent = nullptr);

  const Keys& working() const { return working_; }
  bool holds(const QString& key) const;
  // Adds or removes keys, then rebuilds the rows and the header.
  void setChosen(const Keys& keys, bool on);
  // The members offered, as the rows last built them.
  void setChoices(Keys choices) { choices_ = std::move(choices); }
  void rebuild();

  // The rows as last built.
  QWidget* body() const { return body_; }
  QAbstractButton* selectAllButton() const { return selectAll_; }
  QAbstractButton* undoButton() const { return undo_; }
  QAbstractButton* clearButton() const { return clear_; }
  QAbstractButton* doneButton() const { return done_; }
  // A switch row: icon, title (at most two lines), subtitle; on while `on`.
  QWidget* switchRow(const QString& icon, const QString& title, const QString& subtitle, bool on,
                     std::function<void(bool)> changed, int indent = 0);

 signals:
  // "Done": the working set is the answer.
  void done();

 private:
  void updateHeader();

  Keys initial_;
  Keys working_;
  Keys choices_;
  Rows rows_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  QAbstractButton* selectAll_;
  QAbstractButton* undo_;
  QAbstractButton* clear_;
  QAbstractButton* done_;
};

// The three sheets' contents (made here so that they can be shown without
// a window in tests).
ChoiceSheet* monthsSheet(const std::vector<CameraEntry>& entries, const std::vector<int>& months);
ChoiceSheet* foldersSheet(const std::vector<CameraEntry>& entries, const std::vector<QString>& folders);
ChoiceSheet* placesSheet(const std::vector<CameraEntry>& entries, const std::vector<QString>& places, bool searchOn,
                         MediaPlaces& mediaPlaces);

QCoro::Task<std::optional<std::vector<int>>> pickMonths(const QWidget* context, std::vector<CameraEntry> entries,
                                                        std::vector<int> months);
QCoro::Task<std::optional<std::vector<QString>>> pickFolders(const QWidget* context, std::vector<CameraEntry> entries,
                                                             std::vector<QString> folders);
QCoro::Task<std::optional<std::vector<QString>>> pickPlaces(const QWidget* context, std::vector<CameraEntry> entries,
                                                            std::vector<QString> places, bool searchOn);
QCoro::Task<std::optional<std::pair<CameraSortBy, bool>>> pickSort(const QWidget* context, CameraSortBy by,
                                                                   bool ascending);

// The Places sheet's note under its header.
QString placesNote(bool searchOn, std::optional<double> progress);
// The six sort choices in order, each with its "Date: Newest first" label.
std::vector<std::pair<std::pair<CameraSortBy, bool>, QString>> sortChoices();

}  // namespace kelvo
