// A stand-in for the media editor page as its flows see it, on a real
// window: it records what the flows ask of the page.
#pragma once

#include "services/media_edit_changes.h"
#include "ui/media_edit_host.h"

#include "kit_window.h"

#include <QStringList>

#include <vector>

namespace kelvo::testing {

// Holds a real project, selection and view, which the flows change directly; the other calls are
// mostly noted in public members for the tests to read.
class StandInPage final : public MediaEditHost {
 public:
  QWidget* page() override { return window.page(); }
  EditProject& project() override { return project_; }
  EditSelection& selection() override { return selection_; }
  TimelineView& view() override { return view_; }
  // Runs the step at once, so its changes are in place when the call returns.
  void rebuild(const std::function<void()>& step) override { step(); }
  void setBusy(std::optional<QString> text, std::optional<double> progress, std::function<void()> onStop) override {
    // A text equal to the last one is not noted again, so repeated progress calls under one text
    // leave a single entry, while A, B, A leaves three.
    if (text && (busyTexts.isEmpty() || busyTexts.back() != *text)) busyTexts << *text;
    if (progress) progressShown.push_back(*progress);
    // A call without a text ends the busy state; the noted texts stay.
    busy = text.has_value();
    stop = std::move(onStop);
  }
  void say(const QString& text) override { said << text; }
  void markUnsaved() override { unsaved = true; }
  // Really changes the project, so a flow that replaces the video meets the state it would leave.
  void dropVideo() override { removeMainTrack(project_); }
  // Nothing is awaited, so the task is finished as soon as it is called and no file is opened.
  QCoro::Task<void> loadVideo(TrackRef track) override {
    loaded.push_back(track);
    co_return;
  }
  void stopPlayback() override { ++stops; }
  // Only the volume is kept, not the track it belongs to.
  void soundVolumeChanged(TrackRef, double volume) override { volumes.push_back(volume); }
  void trackFileChanged(TrackRef track) override { changedFiles.push_back(track); }
  void setRunningExport(std::shared_ptr<MediaExport> control) override { running = std::move(control); }
  void setRunningReading(std::shared_ptr<JobStop> stop) override { reading = std::move(stop); }
  void markSaved() override {
    unsaved = false;
    ++saved;
  }

  KitWindow window;
  EditProject project_;
  EditSelection selection_;
  TimelineView view_;
  QStringList busyTexts;
  std::vector<double> progressShown;
  std::function<void()> stop;
  QStringList said;
  bool busy = false;
  bool unsaved = false;
  int stops = 0;
  int saved = 0;
  std::vector<double> volumes;
  std::vector<TrackRef> loaded;
  std::vector<TrackRef> changedFiles;
  std::shared_ptr<MediaExport> running;
  std::shared_ptr<JobStop> reading;
};

}  // namespace kelvo::testing
