// The media editor: the full screen on which one project is assembled from a
// main video, sounds, photo overlays, trim sections and a crop, previewed on
// its timeline and saved as an MP4 or MP3 where the user chooses. The
// unfinished project is its draft, restored at the next opening.
#pragma once

#include "services/media_edit_draft.h"
#include "ui/media_edit_host.h"

#include "route.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;

namespace kelvo {

class BarAction;
class KelvoAppBar;
class MediaEditBottomBar;
class MediaEditBusyCard;
class MediaEditPlayback;
class MediaEditPreview;
class MediaEditSelectionBar;
class MediaEditTimeline;
class MediaEditTransport;
class TimelineZoomRow;

class MediaEditPage final : public QWidget, public MediaEditHost, public ClosingGuard {
  Q_OBJECT
 public:
  explicit MediaEditPage(QWidget* parent = nullptr);
  ~MediaEditPage() override;

  // The file the next page adds when it starts (one process-wide slot).
  static std::optional<QString>& pendingPath();

  // MediaEditHost.
  QWidget* page() override { return this; }
  EditProject& project() override { return project_; }
  EditSelection& selection() override { return selection_; }
  TimelineView& view() override { return view_; }
  void rebuild(const std::function<void()>& step) override;
  void setBusy(std::optional<QString> text, std::optional<double> progress = std::nullopt,
               std::function<void()> onStop = {}) override;
  void say(const QString& text) override;
  void markUnsaved() override { unsaved_ = true; }
  void dropVideo() override;
  QCoro::Task<void> loadVideo(TrackRef track) override;
  void stopPlayback() override;
  void soundVolumeChanged(TrackRef track, double volume) override;
  void trackFileChanged(TrackRef track) override;
  void setRunningExport(std::shared_ptr<MediaExport> control) override { running_ = std::move(control); }
  void setRunningReading(std::shared_ptr<JobStop> reading) override { reading_ = std::move(reading); }
  void markSaved() override;

  // ClosingGuard: busy refuses (Back ends a file's reading); unsaved work
  // asks "Save your work?".
  QCoro::Task<bool> mayClose() override;

  // The draft has been read at start-up (after the first frame); the
  // pending file is added after it.
  bool draftRead() const { return draft_.ready() && !checkingDraft_; }
  bool unsaved() const { return unsaved_; }
  bool busy() const { return busyText_.has_value(); }
  bool cropping() const { return cropping_; }
  MediaEditPlayback* playback() const { return playback_.get(); }
  MediaEditBottomBar* bottomBar() const { return bottomBar_; }
  MediaEditTimeline* timeline() const { return timeline_; }
  MediaEditPreview* preview() const { return preview_; }
  MediaEditBusyCard* busyCard() const { return busyCard_; }
  QLabel* emptyText() const { return empty_; }

  // "New project", after its question.
  QCoro::Task<void> newProject();

 private:
  void refreshAll();
  void makeAppBar(bool withNewProject);
  QCoro::Task<void> startUp(std::optional<QString> path);
  void toggleCrop();
  void addCut();
  void removeTrack(TrackRef track);

  EditProject project_;
  EditSelection selection_;
  TimelineView view_;
  MediaEditDraft draft_;
  bool checkingDraft_ = true;  // until the stored project's files were checked
  bool readingProject_ = false;  // a stored project's files are being probed
  std::optional<QString> busyText_;
  bool unsaved_ = false;
  bool cropping_ = false;
  CropRect cropRect_;
  std::shared_ptr<MediaExport> running_;
  std::shared_ptr<JobStop> reading_;
  std::unique_ptr<MediaEditPlayback> playback_;

  KelvoAppBar* appBar_ = nullptr;
  BarAction* newAction_ = nullptr;
  BarAction* saveAction_ = nullptr;
  MediaEditPreview* preview_ = nullptr;
  MediaEditTransport* transport_ = nullptr;
  TimelineZoomRow* zoomRow_ = nullptr;
  QStackedWidget* middle_ = nullptr;
  QWidget* emptyPanel_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* emptyMore_ = nullptr;
  MediaEditTimeline* timeline_ = nullptr;
  MediaEditSelectionBar* selectionBar_ = nullptr;
  MediaEditBottomBar* bottomBar_ = nullptr;
  MediaEditBusyCard* busyCard_ = nullptr;
};

// Pushes the media editor (with a first file to add, or none) and answers
// once it is closed.
QCoro::Task<void> openMediaEditor(QWidget* context, std::optional<QString> path);

}  // namespace kelvo
