#include "media_drafts.h"

#include "app_folders.h"
#include "debug_log.h"
#include "draft_source.h"
#include "services/sound_edit_work.h"
#include "worker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <stdexcept>

namespace kelvo {
namespace {

constexpr std::string_view kArea = "drafts";

void writeText(const QString& path, const QByteArray& text) { writeFileAtomic(path, text); }

void logged(const std::exception& error) { debugLog(kArea, error); }

}  // namespace

MediaDrafts& MediaDrafts::instance() {
  static MediaDrafts* drafts = new MediaDrafts;
  return *drafts;
}

MediaDrafts::MediaDrafts() : writer_(writeText) {}

void MediaDrafts::setTextWriterForTesting(TextWriter writer) { writer_ = writer ? std::move(writer) : writeText; }

QString MediaDrafts::key(const QString& kind, const QString& source) {
  const QByteArray digest = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex();
  return kind + QLatin1Char('-') + QString::fromLatin1(digest.left(20));
}

AsyncLock& MediaDrafts::lockOf(const QString& key) {
  std::unique_ptr<AsyncLock>& lock = locks_[key];
  if (!lock) lock = std::make_unique<AsyncLock>();
  return *lock;
}

QCoro::Task<QString> MediaDrafts::folder() {
  // A copy: QCoro moves from a non-const lvalue given to co_return.
  if (dir_) co_return QString(*dir_);
  auto making = onWorker([] {
    const QString drafts = AppFolders::applicationSupport() + QStringLiteral("/drafts");
    if (!QDir().mkpath(drafts)) {
      throw std::runtime_error(QStringLiteral("cannot make the folder %1").arg(drafts).toStdString());
    }
    return drafts;
  });
  const QString path = co_await std::move(making);
  dir_ = path;
  co_return path;
}

QCoro::Task<QString> MediaDrafts::file(QString key) {
  auto finding = folder();
  const QString drafts = co_await std::move(finding);
  co_return drafts + QLatin1Char('/') + key + QStringLiteral(".json");
}

void MediaDrafts::save(const QString& kind, const QString& source, Json draft) {
  const QString k = key(kind, source);
  pending_.insert(k, std::move(draft));
  ++saves_[k];
  if (draining_.contains(k)) return;
  draining_.insert(k);
  (void)drain(k);
}

QCoro::Task<void> MediaDrafts::drain(QString key) {
  AsyncLock::Guard guard{co_await lockOf(key).lock()};
  while (pending_.contains(key)) {
    Json draft = pending_.take(key);
    // The waiting draft is always the key's newest save.
    const std::uint64_t number = saves_.value(key);
    writing_.insert(key, draft);
    auto writing = write(key, std::move(draft));
    if (co_await std::move(writing)) stored_.insert(key, number);
    writing_.remove(key);
  }
  draining_.remove(key);
}

QCoro::Task<bool> MediaDrafts::write(QString key, Json draft) {
  try {
    auto naming = file(key);
    const QString path = co_await std::move(naming);
    // A damaged draft still in its place is never written over.
    auto releasing = released(key, path);
    if (!co_await std::move(releasing)) {
      emit notKept(kindOf(key), QStringLiteral("the unfinished edit found could not be read nor kept aside"));
      co_return false;
    }
    auto writing = onWorker(
        [path, draft = std::move(draft), writer = writer_] { writer(path, QByteArray::fromStdString(draft.dump())); });
    co_await std::move(writing);
    co_return true;
  } catch (const std::exception& error) {
    logged(error);
    emit notKept(kindOf(key), writeFailureWords(error));
  }
  co_return false;
}

QCoro::Task<std::optional<Json>> MediaDrafts::load(QString kind, QString source, Check check) {
  const QString k = key(kind, source);
  if (auto waiting = pending_.constFind(k); waiting != pending_.constEnd()) co_return *waiting;
  if (auto underway = writing_.constFind(k); underway != writing_.constEnd()) co_return *underway;
  // The file is read once a clear under way has deleted it, so a draft
  // cleared a moment ago is never read back.
  AsyncLock::Guard guard{co_await lockOf(k).lock()};
  if (auto waiting = pending_.constFind(k); waiting != pending_.constEnd()) co_return *waiting;
  try {
    auto naming = file(k);
    const QString path = co_await std::move(naming);
    auto reading = onWorker([path, check = std::move(check)] {
      JsonRead read = readJsonFile(path);
      if (read.status != JsonReadStatus::ok || !read.value.is_object()) return read;
      std::optional<QString> why;
      try {
        why = unusable(read.value, check);
      } catch (const std::exception& error) {
        why = QString::fromUtf8(error.what());
      }
      if (why) {
        read.error = QStringLiteral("%1 is not a draft its editor can use: %2").arg(path, *why);
        read.value = Json();
      }
      return read;
    });
    JsonRead read = co_await std::move(reading);
    if (read.status == JsonReadStatus::missing) held_.remove(k);
    if (read.status == JsonReadStatus::ok && read.value.is_object()) {
      held_.remove(k);
      co_return std::move(read.value);
    }
    if (read.status != JsonReadStatus::missing) {
      // Still under the key's lock: nothing writes over it before it is aside.
      auto keeping = keepAside(k, path, std::move(read));
      co_await std::move(keeping);
    }
    co_return std::nullopt;
  } catch (const std::exception& error) {
    logged(error);
    co_return std::nullopt;
  }
}

QCoro::Task<void> MediaDrafts::clear(QString kind, QString source) {
  const QString k = key(kind, source);
  // From now on a load answers what was saved after this clear, else waits
  // for the file's deletion: a write still under way is already gone.
  pending_.remove(k);
  writing_.remove(k);
  const std::uint64_t savedBefore = saves_.value(k);
  AsyncLock::Guard guard{co_await lockOf(k).lock()};
  // A save after this clear began may have been written meanwhile: the
  // file then holds it and stays.
  if (stored_.value(k) > savedBefore) co_return;
  stored_.remove(k);
  if (held_.contains(k)) {
    // What was found there is damaged and could not be kept aside: it stays.
    debugLog(kArea, QStringLiteral("the unfinished edit found under %1 stays where it is").arg(k));
    co_return;
  }
  try {
    auto naming = file(k);
    const QString path = co_await std::move(naming);
    auto removing = onWorker([path] {
      if (QFile::exists(path) && !QFile::remove(path)) {
        throw std::runtime_error(QStringLiteral("cannot delete %1").arg(path).toStdString());
      }
    });
    co_await std::move(removing);
  } catch (const std::exception& error) {
    logged(error);
  }
}

QCoro::Task<void> MediaDrafts::moveAll(QString from, QString to, QStringList except) {
  if (from == to) co_return;
  for (const char* name : {kPhotoEdit, kFilter, kVideoEdit, kSoundEdit}) {
    const QString kind = QString::fromLatin1(name);
    if (except.contains(kind)) continue;
    auto moving = move(kind, from, to);
    co_await std::move(moving);
  }
}

QCoro::Task<void> MediaDrafts::clearAll(QString source) {
  for (const char* name : {kPhotoEdit, kFilter, kVideoEdit, kSoundEdit}) {
    auto clearing = clear(QString::fromLatin1(name), source);
    co_await std::move(clearing);
  }
}

QCoro::Task<void> MediaDrafts::move(QString kind, QString from, QString to) {
  auto loading = load(kind, from);
  const std::optional<Json> draft = co_await std::move(loading);
  if (!draft) co_return;
  Json moved = *draft;
  // The mark of the edited file names it where it is now.
  if (std::optional<DraftSource> mark = DraftSource::fromDraft(moved)) {
    mark->path = to;
    mark->putInto(moved);
  }
  const bool sound = kind == QLatin1String(kSoundEdit);
  if (sound) {
    try {
      auto carrying = onWorker([moved, from, to] { return carrySoundEditWork(moved, from, to); });
      moved = co_await std::move(carrying);
    } catch (const std::exception& error) {
      logged(error);  // the draft stays under the old name with its files
      co_return;
    }
  }
  save(kind, to, moved);
  // Once the write of the new key is over, what it stored is read back.
  AsyncLock& target = lockOf(key(kind, to));
  { AsyncLock::Guard written{co_await target.lock()}; }
  auto reading = load(kind, to);
  const std::optional<Json> stored = co_await std::move(reading);
  if (stored != moved) {
    debugLog(kArea, QStringLiteral("the draft of %1 stays under its old name").arg(to));
    co_return;
  }
  auto clearing = clear(kind, from);
  co_await std::move(clearing);
  if (sound) {
    // No draft names the old working folder any more.
    auto removing = onWorker([folder = soundEditFolderOf(from)] { QDir(folder).removeRecursively(); });
    co_await std::move(removing);
  }
}

}  // namespace kelvo
