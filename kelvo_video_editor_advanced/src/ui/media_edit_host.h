// What the media editor's flows (adding media, editing a track, saving)
// need of the page: its project, selection and view, its rebuild, the busy
// card, the notification bar, and the page's own steps around playback and
// the draft. The flows stop once the page's widget is gone.
#pragma once

#include "services/media_edit_io.h"
#include "ui/media_edit_timeline.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class MediaEditHost {
 public:
  virtual ~MediaEditHost() = default;
  // The page's widget: dialogs open on it, and the flows stop once it is gone.
  virtual QWidget* page() = 0;
  virtual EditProject& project() = 0;
  virtual EditSelection& selection() = 0;
  virtual TimelineView& view() = 0;
  // Applies a change and rebuilds the page (which then keeps the draft).
  virtual void rebuild(const std::function<void()>& step) = 0;
  // The busy card: a text (nothing hides it), its progress and a Stop.
  virtual void setBusy(std::optional<QString> text, std::optional<double> progress = std::nullopt,
                       std::function<void()> onStop = {}) = 0;
  virtual void say(const QString& text) = 0;
  virtual void markUnsaved() = 0;
  // Drops the main video with its linked sounds (and stops playback).
  virtual void dropVideo() = 0;
  // Opens the preview's player on the main track.
  virtual QCoro::Task<void> loadVideo(TrackRef track) = 0;
  // Ends playback.
  virtual void stopPlayback() = 0;
  // A sound's volume changed (its player follows, at most 1).
  virtual void soundVolumeChanged(TrackRef track, double volume) = 0;
  // A track's file changed: its player is dropped, so playback opens the new one.
  virtual void trackFileChanged(TrackRef track) = 0;
  // The export running (nothing once it ended): leaving the page cancels it.
  virtual void setRunningExport(std::shared_ptr<MediaExport> control) = 0;
  // The reading of a file running (nothing once it ended): Back ends it.
  virtual void setRunningReading(std::shared_ptr<JobStop> reading) = 0;
  // The work was saved where the user chose: not unsaved, the draft cleared.
  virtual void markSaved() = 0;
};

}  // namespace kelvo
