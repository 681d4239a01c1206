/*
 * Assembles the editor's page and drives one project through its life: restored from the draft,
 * changed by the bars and flows, saved or discarded on leaving. A change is usually a step handed
 * to rebuild, which runs it, redraws the widgets from the shared project, selection and view, and
 * then offers the project to the draft. Playback holds pointers to the same project and view and
 * reports back through an empty rebuild. Longer work runs in coroutines that hold a QPointer to
 * the page and check it after a wait before touching members again.
 */
#include "ui/media_edit_page.h"

#include "services/media_edit_changes.h"
#include "services/media_edit_io.h"
#include "services/ffmpeg_jobs.h"
#include "services/media_edit_model.h"
#include "ui/draft_notice.h"
#include "ui/media_edit_adding_flow.h"
#include "ui/media_edit_bars.h"
#include "ui/media_edit_playback_driver.h"
#include "ui/media_edit_preview.h"
#include "ui/media_edit_questions.h"
#include "ui/media_edit_saving.h"
#include "ui/media_edit_timeline.h"
#include "ui/media_edit_track_flow.h"

#include "dialogs/dialogs.h"
#include "messages/notification_bar.h"
#include "navigation/actions.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "theme_controller.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {

// Hands a path to a page that is built without arguments. The constructor copies the slot and
// empties it, so a later page doesn't add the same file again.
std::optional<QString>& MediaEditPage::pendingPath() {
  static std::optional<QString> slot;
  return slot;
}

MediaEditPage::MediaEditPage(QWidget* parent) : QWidget(parent) {
  const ThemeData& theme = themeOf(this);
  setAutoFillBackground(true);
  // Made before the preview and the transport because both are given its raw pointer. Its callback
  // redraws every widget, so nothing may start playback until the constructor has built them all.
  playback_ = std::make_unique<MediaEditPlayback>(&project_, &view_, [this] { rebuild([] {}); });
  const Rebuild rebuilding = [this](const std::function<void()>& step) { rebuild(step); };

  makeAppBar(false);
  tellWhenDraftNotKept(this, QString::fromLatin1(kMediaEditorDraftKind));

  preview_ = new MediaEditPreview(&project_, &view_, playback_.get(),
                                  {.reset =
                                       [this] {
                                         rebuild([this] {
                                           cropRect_ = CropRect{};
                                           project_.crop.reset();
                                         });
                                       },
                                   .done =
                                       [this] {
                                         // A rectangle equal to the default CropRect means no
                                         // crop, so it is stored as an empty optional and not as a
                                         // crop of the whole picture. Until this step runs, the
                                         // rectangle being dragged lives in cropRect_ alone.
                                         rebuild([this] {
                                           if (cropRect_ == CropRect{})
                                             project_.crop.reset();
                                           else
                                             project_.crop = cropRect_;
                                           unsaved_ = true;
                                           cropping_ = false;
                                         });
                                       },
                                   .onCrop = [this](CropRect crop) { rebuild([this, crop] { cropRect_ = crop; }); }});
  transport_ = new MediaEditTransport(&project_, &view_, playback_.get());
  TimelineHooks timelineHooks{.rebuild = rebuilding, .seek = [this](double t) { playback_->seek(t); }};
  zoomRow_ = new TimelineZoomRow(&project_, &view_, timelineHooks);
  timeline_ = new MediaEditTimeline(&project_, &selection_, &view_, timelineHooks);

  emptyPanel_ = new QWidget;
  auto* emptyColumn = new QVBoxLayout(emptyPanel_);
  emptyColumn->addStretch(1);
  empty_ = new QLabel;
  empty_->setFont(theme.text.titleMedium.font());
  empty_->setAlignment(Qt::AlignCenter);
  emptyMore_ = new QLabel(QStringLiteral(
      "A video's sound becomes a track you can move, mute or save on its own. Add as many more sounds as you like."));
  emptyMore_->setFont(theme.text.bodySmall.font());
  emptyMore_->setAlignment(Qt::AlignCenter);
  emptyMore_->setWordWrap(true);
  emptyColumn->addWidget(empty_);
  emptyColumn->addWidget(emptyMore_);
  emptyColumn->addStretch(1);
  middle_ = new QStackedWidget;
  middle_->addWidget(emptyPanel_);
  middle_->addWidget(timeline_);

  selectionBar_ = new MediaEditSelectionBar(
      &project_, &selection_, &view_,
      {.rebuild = rebuilding,
       .editTrack = [this](TrackRef track) { (void)editTrack(this, track); },
       .removeTrack = [this](TrackRef track) { removeTrack(track); },
       .volumeChanged = [this](TrackRef track, double volume) { playback_->setSoundVolume(track->id, volume); }});
  bottomBar_ = new MediaEditBottomBar(
      {.video = [this] { (void)pickAndAdd(this, QStringLiteral("Open a video"), videoFilter()); },
       .sound = [this] { (void)pickAndAdd(this, QStringLiteral("Open a sound"), soundFilter()); },
       .link = [this] { (void)addLink(this); },
       .photo = [this] { (void)pickPhotos(this, QStringLiteral("Open photos")); },
       .crop = [this] { toggleCrop(); },
       .trim = [this] { addCut(); }});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(appBar_);
  column->addWidget(preview_);
  column->addWidget(transport_);
  column->addWidget(zoomRow_);
  column->addWidget(middle_, 1);
  column->addWidget(selectionBar_);
  column->addWidget(bottomBar_);
  busyCard_ = new MediaEditBusyCard(this);

  std::optional<QString> path = pendingPath();
  pendingPath().reset();
  refreshAll();
  // The draft is read after the first frame; a given file is added after it.
  QTimer::singleShot(0, this, [this, path] { (void)startUp(path); });
}

// Work that could outlive the page is told to end first. Playback goes here, before the QWidget
// base deletes the child widgets; its destructor doesn't call back into the page.
MediaEditPage::~MediaEditPage() {
  if (running_) (void)running_->cancel();
  if (reading_) reading_->stop();
  playback_.reset();
}

// Runs in a fixed order: read the draft, check its files, put the project in place, then add the
// given file. checkingDraft_ stays true through the first two, which keeps draftRead false, so the
// bottom bar is locked, Save only answers with a message and rebuild stores nothing.
QCoro::Task<void> MediaEditPage::startUp(std::optional<QString> path) {
  const QPointer<MediaEditPage> shown(this);
  auto reading = draft_.read(project_);
  std::optional<EditProject> restored = co_await std::move(reading);
  if (!shown) co_return;
  std::vector<QString> unprobed;
  if (restored) {
    // Its files are probed first, which can take a while: the page says so.
    readingProject_ = true;
    refreshAll();
    auto checking = checkStoredProject(std::move(*restored));
    StoredProjectCheck checked = co_await std::move(checking);
    if (!shown) co_return;
    readingProject_ = false;
    restored.reset();
    unprobed = std::move(checked.unprobed);
    // A draft with nothing left after the check counts as no draft: the page stays empty and not
    // unsaved, yet the files that failed are still named below.
    if (!checked.project.isEmpty()) restored = std::move(checked.project);
  }
  checkingDraft_ = false;
  if (restored) {
    project_ = std::move(*restored);
    // A restored project was never saved where the user chose, so leaving has to ask about it even
    // if nothing is changed now.
    unsaved_ = true;
    view_.playhead = project_.origin();
    cropRect_ = project_.crop.value_or(CropRect{});
    if (project_.video) (void)loadVideo(project_.video);
  }
  // What the check changed is not written over the stored project: only
  // the user's own changes are.
  draft_.takeAsStored(project_);
  rebuild([] {});
  if (!unprobed.empty()) say(unprobedSentence(unprobed));
  // Comes last because the assignment of the restored project would overwrite a track added
  // earlier.
  if (path) {
    auto adding = addPath(this, *path, suggestedName(*path).fileName);
    co_await std::move(adding);
  }
}

// The step runs first so that the widgets and the draft both see its result. Playback also comes
// through here on each tick, about 25 times a second at 40 ms, so whatever refreshAll does has to
// stay cheap.
void MediaEditPage::rebuild(const std::function<void()>& step) {
  step();
  refreshAll();
  // Nothing is stored over the stored project before its check ended.
  if (draftRead()) draft_.keep(project_, view_.dragging);
}

void MediaEditPage::refreshAll() {
  const bool locked = busyText_.has_value();
  const bool empty = project_.isEmpty();
  // True when the bar no longer fits the project. After the first track is added, newAction_ is
  // null and empty is false, so both sides are false and a bar with "New project" is made; after
  // clearing, both are true and it goes. Otherwise the bar is kept.
  if ((newAction_ != nullptr) == empty) makeAppBar(!empty);
  if (newAction_ != nullptr) newAction_->setEnabled(!locked);
  saveAction_->setEnabled(!locked);
  preview_->refresh(cropping_, cropRect_);
  transport_->refresh();
  zoomRow_->setVisible(!empty);
  zoomRow_->refresh();
  middle_->setCurrentWidget(empty ? emptyPanel_ : static_cast<QWidget*>(timeline_));
  empty_->setText(readingProject_ ? QStringLiteral("Reading the project\u2026") : QStringLiteral("Add a video or a sound to start"));
  emptyMore_->setVisible(!readingProject_);
  timeline_->refresh();
  selectionBar_->refresh();
  // Nothing is added before the stored draft was read.
  bottomBar_->refresh(project_, locked || !draftRead());
}

// newAction_ doubles as the record of which bar is showing, so it is nulled before the choice. The
// constructor's call finds no bar yet and skips the swap, since the layout doesn't exist at that
// point.
void MediaEditPage::makeAppBar(bool withNewProject) {
  // The bar lays out what it is given, so "New project" comes and goes with a new bar.
  std::vector<QWidget*> actions;
  newAction_ = nullptr;
  if (withNewProject) {
    newAction_ = new BarAction(QStringLiteral("fiber_new"), QStringLiteral("New project"),
                               [this] { (void)newProject(); });
    actions.push_back(newAction_);
  }
  saveAction_ = new BarAction(QStringLiteral("save_alt"), QStringLiteral("Save"), [this] {
    // A stored project still being read is not an empty one.
    if (!draftRead()) return say(QStringLiteral("The project is still being read. Save it once it shows."));
    (void)saveProject(this);
  });
  actions.push_back(saveAction_);
  auto* bar = new KelvoAppBar({.title = QStringLiteral("Media Editor"), .actions = std::move(actions)});
  if (appBar_ != nullptr) {
    // replaceWidget returns the old layout item, which the caller owns; deleting it leaves the old
    // bar itself alive.
    delete layout()->replaceWidget(appBar_, bar);
    // Deleted later, not at once, because a click on one of the old bar's own actions may still be
    // running when the bar is replaced.
    appBar_->deleteLater();
  }
  appBar_ = bar;
}

// busyText_ is also what mayClose and refreshAll read as the lock; the action buttons take it on
// at the next refresh.
void MediaEditPage::setBusy(std::optional<QString> text, std::optional<double> progress, std::function<void()> onStop) {
  busyText_ = text;
  if (text)
    busyCard_->showBusy(*text, progress, std::move(onStop));
  else
    busyCard_->hide();
}

void MediaEditPage::say(const QString& text) { NotificationBar::show(this, text); }

// The track leaves the project before playback is told, because stop reports a change even when
// nothing plays and that redraw must already show the project without it.
void MediaEditPage::dropVideo() {
  if (!project_.video) return;
  removeMainTrack(project_);
  playback_->dropVideo();
  playback_->stop();
}

QCoro::Task<void> MediaEditPage::loadVideo(TrackRef track) {
  auto loading = playback_->loadVideo(std::move(track));
  co_await std::move(loading);
}

void MediaEditPage::stopPlayback() { playback_->stop(); }

void MediaEditPage::soundVolumeChanged(TrackRef track, double volume) { playback_->setSoundVolume(track->id, volume); }

void MediaEditPage::trackFileChanged(TrackRef track) { playback_->dropSound(track->id); }

void MediaEditPage::markSaved() {
  unsaved_ = false;
  (void)draft_.clear(project_);
}

// Entering starts from the stored crop, or from the default rectangle if there is none. Leaving by
// this toggle stores nothing, so a rectangle not confirmed with Done is replaced by the stored one
// at the next entry.
void MediaEditPage::toggleCrop() {
  rebuild([this] {
    cropping_ = !cropping_;
    if (cropping_) cropRect_ = project_.crop.value_or(CropRect{});
  });
}

void MediaEditPage::addCut() {
  rebuild([this] {
    const TrimSection cut = project_.addCut(view_.playhead);
    (void)cut;
    // The last entry is taken as the new cut: with three cuts after the call, index 2 is selected.
    // The track selection is cleared so that a cut and a track aren't selected together.
    selection_.cut = int(project_.cuts.size()) - 1;
    selection_.track = nullptr;
  });
}

void MediaEditPage::removeTrack(TrackRef track) {
  rebuild([this, track] {
    const bool main = track == project_.video;
    // The namespace is spelled out because this method's own name hides the free function. That
    // function returns the tracks that went, and each sound among them loses its player; the main
    // track takes the dropVideo path and leaves this list empty.
    const std::vector<TrackRef> removed = main ? std::vector<TrackRef>{} : kelvo::removeTrack(project_, track);
    if (main) dropVideo();
    for (const TrackRef& gone : removed)
      if (gone->kind == TrackKind::audio) playback_->dropSound(gone->id);
    selection_.track = nullptr;
  });
}

QCoro::Task<void> MediaEditPage::newProject() {
  const QPointer<MediaEditPage> shown(this);
  auto asking = kelvoConfirm(this, QStringLiteral("Start a new project?"), QStringLiteral("Your current work will be discarded."));
  const bool confirmed = co_await std::move(asking);
  if (!shown || !confirmed) co_return;
  // Playback stops before the players go, so no tick can start one again while the project is
  // being emptied.
  playback_->stop();
  playback_->dropAllSounds();
  dropVideo();
  rebuild([this] {
    clearProject(project_);
    cropRect_ = CropRect{};
    selection_ = {};
    unsaved_ = false;
    view_.playhead = 0;
  });
}

// Answers true only when the page may go. A dismissed question and a save that did not succeed
// both keep it open, with the work still there.
QCoro::Task<bool> MediaEditPage::mayClose() {
  if (busyText_) {
    // A file's reading can take as long as the file is large: Back ends it
    // and the page stays as it was. Other work ends by its own Stop.
    if (reading_) reading_->stop();
    co_return false;
  }
  if (!unsaved_) co_return true;
  const QPointer<MediaEditPage> shown(this);
  auto asking = askLeave(this);
  const std::optional<LeaveChoice> choice = co_await std::move(asking);
  if (!shown || !choice) co_return false;
  if (*choice == LeaveChoice::discard) {
    unsaved_ = false;
    auto discarding = draft_.discard();
    // Waited for so that the draft is gone before the page closes. No member is used afterwards,
    // which is why shown isn't checked again here.
    co_await std::move(discarding);
    co_return true;
  }
  auto saving = saveProject(this);
  const bool saved = co_await std::move(saving);
  co_return saved && shown;
}

// The path goes through the slot because the route's factory makes the page later and takes no
// arguments. Without a navigator for the context, no page opens.
QCoro::Task<void> openMediaEditor(QWidget* context, std::optional<QString> path) {
  if (path) MediaEditPage::pendingPath() = *path;
  Navigator* navigator = Navigator::of(context);
  if (navigator == nullptr) co_return;
  auto pushing = navigator->push(std::make_unique<PageRoute>([] { return new MediaEditPage; }));
  co_await std::move(pushing);
}

}  // namespace kelvo
