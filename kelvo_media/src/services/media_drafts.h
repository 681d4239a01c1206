// The store of unfinished edits. Each editor saves the state of its edit
// (a JSON object) under its draft kind and the edited source after every
// change, and loads it back when it opens that source again.
//
// Saving returns at once: the newest draft of a key is kept in memory and
// written in the background, one write of a key at a time, so a burst of
// saves costs few writes. Each write goes to the file's ".tmp" twin and is
// then renamed onto "<key>.json" in the "drafts" folder of the application
// support folder, so no reader ever sees half a draft. Nothing here throws:
// errors go to the debug log under "drafts", and a draft that could not be
// written is told through notKept. A stored draft that cannot be read, or
// that its editor cannot use, is moved aside and told (keptAside) before
// anything may write over it.
#pragma once

#include "async_lock.h"
#include "json_files.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvo {

class MediaDrafts : public QObject {
  Q_OBJECT
 public:
  // The kinds of draft kept under a file's path: the photo editor's, the
  // filter page's, the video editor's and the sound editor's.
  static constexpr const char* kPhotoEdit = "photo_edit";
  static constexpr const char* kFilter = "filter";
  static constexpr const char* kVideoEdit = "video_edit";
  static constexpr const char* kSoundEdit = "audio_edit";

  static MediaDrafts& instance();

  // Why the editor of a kind cannot use a draft read from its file, in
  // words for the debug log; nothing when it can. Runs on a worker thread.
  using Check = std::function<std::optional<QString>(const Json& draft)>;
  // The kinds of JSON value a draft's key may hold.
  enum class Value { number, text, flag, list, map, null };
  // A check that takes a draft holding at least one of `keys` with a value
  // of its kind (a key may be listed once per kind it takes): a draft with
  // none of them was made by another editor or in another form.
  static Check holdingAnyOf(std::vector<std::pair<std::string, Value>> keys);
  // Every draft's "version", when it has one: a draft of a higher version
  // was stored by a newer version of the app and is never written over.
  static constexpr int kVersion = 1;

  // Keeps `draft` as the newest state of (kind, source) and has it written.
  void save(const QString& kind, const QString& source, Json draft);

  // The newest draft of (kind, source): one still waiting or being written,
  // else the file's once a clear under way has ended, else nothing. A file
  // that is not a JSON object, that cannot be read, that is of a newer
  // version or that `check` refuses is kept aside first (nothing then).
  QCoro::Task<std::optional<Json>> load(QString kind, QString source, Check check = {});

  // Drops a waiting draft, waits for a write under way and deletes the
  // file, unless the file holds by then a draft saved after the clear began,
  // or is a damaged draft that could not be kept aside (it stays).
  QCoro::Task<void> clear(QString kind, QString source);

  // A file moved from `from` to `to` (renamed, or replaced by an edit):
  // its drafts of every kind above but those in `except` move with it,
  // their mark of the edited file naming `to`, and a sound edit's working
  // files carried into the working folder of `to`.
  // The old draft goes only once the new one is stored, so a failure or a
  // kill on the way leaves a draft under the old path; a draft already
  // under `to` gives way to the moved one.
  QCoro::Task<void> moveAll(QString from, QString to, QStringList except = {});
  // Clears the drafts of every kind above kept under `source` (its file
  // was replaced by a kept edit and is gone).
  QCoro::Task<void> clearAll(QString source);

  // Tests: what writes a draft's text to its file (called on a worker
  // thread; throws on failure). By default an atomic write that keeps the
  // old draft whenever it fails.
  using TextWriter = std::function<void(const QString& path, const QByteArray& text)>;
  void setTextWriterForTesting(TextWriter writer);

  // The copies of drafts kept aside and not yet told, oldest first, by
  // whoever kept them aside (this store, the start's clean-up): who takes
  // them tells them (a copy made while no screen could waits here for the
  // next screen that tells them). See kept_aside_drafts.h.
  QStringList takeKeptAside();

 signals:
  // A draft of `kind` could not be written; `why` says so in words for the
  // user ("the disk is full"). The older draft, if any, stays.
  void notKept(QString kind, QString why);
  // A draft of `kind` could not be read: its file was moved to `copy`
  // ("<key>.json.unreadable-<stamp>") before anything could write over it,
  // and waits among those takeKeptAside answers. One that cannot be moved
  // is never written over while it is in place.
  void keptAside(QString kind, QString copy);

 private:
  MediaDrafts();

  static QString key(const QString& kind, const QString& source);
  static QString kindOf(const QString& key);
  // Why a draft read from its file cannot be used: a newer version, or what
  // `check` says (draft_aside.cpp).
  static std::optional<QString> unusable(const Json& draft, const Check& check);
  // Moves the damaged draft file of `key` aside (draft_aside.cpp).
  QCoro::Task<void> keepAside(QString key, QString path, JsonRead read);
  // Whether a key held by a damaged file may be written: its file is gone.
  QCoro::Task<bool> released(QString key, QString path);
  QCoro::Task<QString> folder();
  QCoro::Task<QString> file(QString key);
  QCoro::Task<void> drain(QString key);
  // Answers whether the draft is in its file.
  QCoro::Task<bool> write(QString key, Json draft);
  QCoro::Task<void> move(QString kind, QString from, QString to);
  AsyncLock& lockOf(const QString& key);

  // The newest draft of each key not yet handed to a write.
  QHash<QString, Json> pending_;
  // The draft each key's write is putting in place right now.
  QHash<QString, Json> writing_;
  // Keys whose write loop has started and not yet ended.
  QSet<QString> draining_;
  // How many saves each key has had, and which of them its file holds: a
  // clear deletes only what was saved before it began.
  QHash<QString, std::uint64_t> saves_;
  QHash<QString, std::uint64_t> stored_;
  // Held by a key's write loop, its clear and its file's reading, so none
  // of them overlap.
  std::map<QString, std::unique_ptr<AsyncLock>> locks_;
  // Keys whose unreadable file could not be moved aside: never written
  // while that file is in place.
  QSet<QString> held_;
  std::optional<QString> dir_;
  TextWriter writer_;
};

}  // namespace kelvo
