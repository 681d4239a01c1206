// The filter page: a sample of a photo or video under each of the 27
// presets, one chosen (kept as the "filter" draft of the file), and Apply,
// which makes a new filtered file through the FFmpeg media service.
//
//   auto picking = pickFilter(this, item.path(), isVideo);
//   std::optional<QString> made = co_await std::move(picking);
#pragma once

#include "services/media_filters.h"

#include "route.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QHBoxLayout;

namespace kelvo {

class FilterPreview;
class FilterTile;
class JobStop;

// Pushes the page; the new file's path (the caller's from then on), or
// nothing when the user goes back.
QCoro::Task<std::optional<QString>> pickFilter(QWidget* context, QString path, bool isVideo);

// The page can always be left: its FFmpeg jobs end with it, and what they
// were making is not kept.
class FilterPage final : public QWidget {
  Q_OBJECT
 public:
  FilterPage(QString path, bool isVideo, QWidget* parent = nullptr);
  ~FilterPage() override;

  const MediaFilter& chosen() const { return chosen_; }
  bool isBusy() const { return busy_; }
  const std::optional<QString>& sample() const { return sample_; }
  const QHash<QString, QString>& looks() const { return looks_; }
  // The tiles shown, in order.
  std::vector<FilterTile*> tiles() const;
  QPushButton* applyButton() const { return apply_; }
  QString hint() const;

 signals:
  // A preview still (or the sample) arrived or failed; all are done.
  void looksChanged();
  void looksDone();

 private:
  QCoro::Task<void> loadDraft();
  QCoro::Task<void> makeLooks();
  QCoro::Task<void> apply();
  std::optional<QString> lookOf(const MediaFilter& filter) const;
  void choose(const MediaFilter& filter);
  void rebuild();

  QString path_;
  bool isVideo_;
  std::optional<QString> sample_;
  QHash<QString, QString> looks_;
  QSet<QString> failed_;
  MediaFilter chosen_;
  bool busy_ = false;
  std::optional<QString> problem_;
  std::shared_ptr<JobStop> jobs_;

  QPushButton* apply_;
  FilterPreview* preview_;
  QLabel* hint_;
  QWidget* strip_;
  QHBoxLayout* stripRow_;
  std::vector<FilterTile*> tiles_;
};

// One preset's tile: its still (or a busy mark) in a frame, its label.
class FilterTile final : public QWidget {
  Q_OBJECT
 public:
  FilterTile(const MediaFilter& filter, QWidget* parent = nullptr);
  void set(std::optional<QString> picture, bool selected, bool tappable);
  const MediaFilter& filter() const { return filter_; }
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override { return QSize(80, 116); }

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  MediaFilter filter_;
  std::optional<QString> picture_;
  QImage image_;
  bool selected_ = false;
  bool tappable_ = false;
};

}  // namespace kelvo
