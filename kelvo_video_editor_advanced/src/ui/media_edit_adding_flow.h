// How files get into the media editor's project: a picked, linked or given
// file is probed and placed (a picture track becomes the main video, a
// sound a new audio track), photos become overlays or the main track (one
// still, or a slideshow), and a length mismatch between the video and a
// sound is asked about. The flows stop quietly once the page is gone.
#pragma once

#include "services/media_edit_adding.h"
#include "ui/media_edit_host.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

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
// The bottom bar's "Video" and "Add sound": the open dialog, then the file
// added.
QCoro::Task<void> pickAndAdd(MediaEditHost* host, QString title, QString filter);
// The bottom bar's "Add photo": the several-files dialog, then the photos
// added in the dialog's order.
QCoro::Task<void> pickPhotos(MediaEditHost* host, QString title);

}  // namespace kelvo
