// How files get into the media editor's project: a picked, linked or given
// file is probed and placed (a picture track becomes the main video, a
// sound a new audio track), photos become overlays or the main track (one
// still, or a slideshow), and a length mismatch between the video and a
// sound is asked about. The flows work on the page through MediaEditHost
// and stop quietly once the page is gone.
#pragma once

#include "services/media_edit_adding.h"
#include "services/media_edit_io.h"
#include "ui/media_edit_timeline.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

// What the adding flows need of the page.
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
};

// The open dialogs' type groups, as name filters.
QString videoFilter();
QString soundFilter();
QString photoFilter();

// Adds one file of any kind: a photo name goes to addPhotos, anything else
// is probed ("Reading <name>…") and placed.
QCoro::Task<void> addPath(MediaEditHost* host, QString path, QString name);
// Places a probed file.
QCoro::Task<void> placeMedia(MediaEditHost* host, QString path, QString name, MediaProbe probe);
// Adds photos: over a main video as overlays, else as the main track.
QCoro::Task<void> addPhotos(MediaEditHost* host, std::vector<PhotoPick> photos);
// Asks for a link, downloads it ("Downloading…", with Stop) and adds the file.
QCoro::Task<void> addLink(MediaEditHost* host);
// The bottom bar's "Video", "Add sound" and "Add photo": the open dialog,
// then the file added.
QCoro::Task<void> pickAndAdd(MediaEditHost* host, QString title, QString filter);

}  // namespace kelvo
