// The top of the browse card: a row of the photo search field (while search
// is on) and the view toggle it is given, then, while search is on, the
// index's progress with Pause or Resume (or why it cannot go on), or a
// running line while a search runs, and the line that says what the last search found. A view: its
// owner sets what it shows and hears what the user does.
#pragma once

#include "services/photo_search/photo_search_types.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace kelvo {

class KelvoProgressBar;

class SearchBox final : public QWidget {
  Q_OBJECT
 public:
  struct Shown {
    bool searchOn = false;
    bool searching = false;
    IndexCounts counts;
    bool paused = false;
    std::optional<QString> result;  // the result line, while a result list exists
    // Why indexing cannot go on (the model is missing), said in place of a
    // count that would not move.
    std::optional<QString> stopped;
  };
  struct Handlers {
    std::function<void(const QString&)> typed;
    std::function<void()> submitted;
    std::function<void()> cleared;
    std::function<void()> pauseTapped;
  };

  SearchBox(QWidget* viewToggle, Handlers handlers, QWidget* parent = nullptr);

  void setShown(const Shown& shown);

  QLineEdit* field() const { return field_; }
  QAbstractButton* clearButton() const { return clear_; }
  QAbstractButton* pauseButton() const { return pause_; }
  QLabel* statusText() const { return status_; }
  QLabel* resultText() const { return result_; }
  QProgressBar* runningLine() const { return running_; }

 private:
  void updateClear();

  Handlers handlers_;
  QWidget* decorated_ = nullptr;
  QLineEdit* field_ = nullptr;
  QAbstractButton* clear_ = nullptr;
  QProgressBar* running_ = nullptr;
  KelvoProgressBar* progress_ = nullptr;
  QWidget* statusRow_ = nullptr;
  QLabel* status_ = nullptr;
  QAbstractButton* pause_ = nullptr;
  QLabel* result_ = nullptr;
  bool hasResult_ = false;
};

}  // namespace kelvo
