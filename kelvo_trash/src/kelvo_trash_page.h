// The trash screen: what lies in one or more trash sources, grouped by the
// day it was deleted, with a picture per item and the time left. Items are
// ticked and put back or deleted forever, the whole trash emptied, or one
// item looked at in its preview. The screen knows nothing of the items:
// the caller gives the sources, a caption, the picture of a row and the
// preview of a row (the camera roll gives its own for its bin).
//
//   co_await KelvoTrashPage::open(this, caption, {&trash}, picture, preview);
#pragma once

#include "trash_preview_actions.h"
#include "trash_row.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace kelvo {

class KelvoToolButton;

// The control that fills a row's tile.
using TrashPicture = std::function<QWidget*(QWidget* context, const TrashRow& row)>;
// Shows one row; completes when the preview closes (the screen does not wait).
using TrashPreview = std::function<QCoro::Task<void>(QWidget* context, TrashRow row, TrashPreviewActions actions)>;

class KelvoTrashView final : public QWidget {
  Q_OBJECT
 public:
  KelvoTrashView(std::vector<TrashSource*> sources, QString caption, TrashPicture picture, TrashPreview preview,
                 QWidget* parent = nullptr);

  // Loads the rows again (a second call while a load runs makes one more pass).
  QCoro::Task<void> load();
  // What a pull on the list area does.
  void pullToReload();

  // What is shown, for tests and accessibility.
  const std::optional<std::vector<TrashRow>>& rows() const { return rows_; }
  const std::set<QString>& ticked() const { return ticked_; }
  bool busy() const { return busy_; }
  KelvoToolButton* tool(const QString& label) const;
  QScrollArea* listArea() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Tool { tickAll, putBack, deleteForever, empty, refresh };

  void sourceChanged();
  void rebuild();
  QWidget* grid(const std::vector<TrashRow>& rows);
  QWidget* tile(const TrashRow& row);
  void tick(const TrashRow& row);
  bool allTicked() const;
  std::vector<TrashRow> tickedRows() const;
  void press(Tool tool);
  QCoro::Task<void> putBackTicked();
  QCoro::Task<void> putBackJob(std::vector<TrashRow> rows);
  QCoro::Task<void> deleteTicked();
  QCoro::Task<void> emptyTrash();
  // Runs one operation of the tools: busy while it runs, then a reload. A
  // failure says "Could not do that: " and why, and reloads.
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> job);
  QCoro::Task<void> erase(std::vector<TrashRow> rows);
  QCoro::Task<TrashPutBack> restore(std::vector<TrashRow> rows);

  std::vector<TrashSource*> sources_;
  QString caption_;
  TrashPicture picture_;
  TrashPreview preview_;

  std::optional<std::vector<TrashRow>> rows_;
  std::set<QString> ticked_;
  bool busy_ = false;
  bool loading_ = false;
  bool again_ = false;

  QVBoxLayout* column_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* body_ = nullptr;
  std::vector<KelvoToolButton*> tools_;
  QLabel* tickedLabel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QScrollArea* list_ = nullptr;
  int pullFrom_ = -1;
};

class KelvoTrashPage final : public QWidget {
  Q_OBJECT
 public:
  KelvoTrashPage(std::vector<TrashSource*> sources, QString caption, TrashPicture picture, TrashPreview preview,
                 QWidget* parent = nullptr);
  KelvoTrashView* view() const { return view_; }

  // Pushes the page on the navigator of `context`; completes when it
  // closes. Without a picture a row shows its icon; without a preview a
  // tap on a row shows nothing.
  static QCoro::Task<void> open(QWidget* context, QString caption, std::vector<TrashSource*> sources,
                                TrashPicture picture = nullptr, TrashPreview preview = nullptr);

 private:
  KelvoTrashView* view_;
};

}  // namespace kelvo
