#include "services/photo_search/photo_index_worker.h"

#include "services/photo_search/outcome_slot.h"
#include "services/photo_search/photo_searcher.h"

#include "debug_log.h"
#include "kept_aside.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <variant>

namespace kelvo {
namespace {

// Keeps a damaged database aside under a free name of its own, its
// write-ahead files beside it under the same name, so that a new one can be
// made and no earlier copy is written over; answers the copy's name.
QString keepAside(const QString& path) {
  const QString aside = keptAsideName(path);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const QString from = path + QLatin1String(suffix);
    if ((QFileInfo::exists(from) || QFileInfo(from).isSymLink()) && !QFile::rename(from, aside + QLatin1String(suffix)))
      throw PhotoIndexError(QStringLiteral("the damaged index %1 cannot be kept aside").arg(from).toStdString());
  }
  return aside;
}

// Opens the index; a file SQLite finds damaged (on open, or on any page
// of it) is kept aside, its copy named in `keptAside`, and a new one made.
// A busy, locked or unwritable file stays where it is and the error goes
// to the caller.
std::unique_ptr<PhotoIndexStore> openIndex(const QString& path, std::optional<QString>& keptAside) {
  try {
    std::unique_ptr<PhotoIndexStore> store = PhotoIndexStore::open(path);
    store->db().checkPages();
    return store;
  } catch (const SqliteError& error) {
    if (!error.damaged()) throw;
    debugLog("photo index", QStringLiteral("the database is damaged and kept aside: ") + QString::fromUtf8(error.what()));
  }
  keptAside = keepAside(path);
  return PhotoIndexStore::open(path);
}

// The worker's side: lives on the worker's thread and touches the store
// and the searcher there only.
class WorkerSide : public QObject {
 public:
  using Reply = std::function<void(std::int64_t id, std::any result, std::optional<QString> error)>;

  using KeptAside = std::function<void(QString copy)>;

  WorkerSide(QString path, Reply reply, KeptAside keptAside)
      : path_(std::move(path)), reply_(std::move(reply)), keptAside_(std::move(keptAside)) {}

  void open() {
    std::optional<QString> aside;
    try {
      store_ = openIndex(path_, aside);
      searcher_ = std::make_unique<PhotoSearcher>(*store_);
    } catch (const std::exception& error) {
      openError_ = kIndexNotOpened + QString::fromUtf8(error.what());
      debugLog("photo index", *openError_);
    }
    // Told even when the new index then failed: the copy is there.
    if (aside) keptAside_(*aside);
  }

  void handle(std::int64_t id, const QString& op, const std::any& argument) {
    if (openError_) return reply_(id, {}, openError_);
    if (closed_) return reply_(id, {}, QStringLiteral("the photo index is closed"));
    try {
      try {
        return answer(id, op, argument);
      } catch (const SqliteError& error) {
        if (!error.damaged() || op == QLatin1String("close")) throw;
        debugLog("photo index " + op.toStdString(), error);
      }
      // Damage found by a request: the index is kept aside as at a start,
      // and the request is answered by the new one.
      rebuild();
      answer(id, op, argument);
    } catch (const std::exception& error) {
      debugLog("photo index " + op.toStdString(), error);
      reply_(id, {}, QString::fromUtf8(error.what()));
    }
  }

  void answer(std::int64_t id, const QString& op, const std::any& argument) {
    std::any result = runIndexRequest(*store_, *searcher_, op, argument);
    if (op == QLatin1String("close")) closed_ = true;
    reply_(id, std::move(result), std::nullopt);
  }

  // Closes the damaged index, keeps it aside and opens a new one; when that
  // fails, every later request is answered with why.
  void rebuild() {
    shutDown();
    try {
      const QString aside = keepAside(path_);
      keptAside_(aside);
      store_ = PhotoIndexStore::open(path_);
      searcher_ = std::make_unique<PhotoSearcher>(*store_);
    } catch (const std::exception& error) {
      searcher_.reset();
      store_.reset();
      openError_ = kIndexNotOpened + QString::fromUtf8(error.what());
      throw;
    }
  }

  void shutDown() {
    searcher_.reset();
    if (store_) store_->close();
    store_.reset();
  }

 private:
  QString path_;
  Reply reply_;
  KeptAside keptAside_;
  std::unique_ptr<PhotoIndexStore> store_;
  std::unique_ptr<PhotoSearcher> searcher_;
  std::optional<QString> openError_;
  bool closed_ = false;
};

}  // namespace

struct PhotoIndexWorker::Shared {
  QObject replies;  // on the application thread
  std::map<std::int64_t, std::shared_ptr<OutcomeSlot<std::any>>> waiting;
  std::int64_t nextId = 0;
  QThread thread;
  WorkerSide* side = nullptr;

  void deliver(std::int64_t id, std::any result, std::optional<QString> error) {
    const auto found = waiting.find(id);
    if (found == waiting.end()) return;
    const std::shared_ptr<OutcomeSlot<std::any>> slot = found->second;
    waiting.erase(found);
    if (error) {
      slot->fail(std::make_exception_ptr(PhotoIndexError(error->toStdString())));
    } else {
      slot->succeed(std::move(result));
    }
  }
};

QCoro::Task<std::shared_ptr<PhotoIndexWorker>> PhotoIndexWorker::start(QString path,
                                                                       std::function<void(QString)> keptAside) {
  auto shared = std::make_shared<Shared>();
  std::weak_ptr<Shared> weak = shared;
  QObject* replies = &shared->replies;
  shared->side = new WorkerSide(path, [weak, replies](std::int64_t id, std::any result, std::optional<QString> error) {
    QMetaObject::invokeMethod(
        replies,
        [weak, id, result = std::move(result), error = std::move(error)]() mutable {
          if (const auto s = weak.lock()) s->deliver(id, std::move(result), std::move(error));
        },
        Qt::QueuedConnection);
  }, [weak, replies, keptAside = std::move(keptAside)](QString copy) {
    QMetaObject::invokeMethod(
        replies,
        [weak, keptAside, copy = std::move(copy)] {
          if (weak.lock() && keptAside) keptAside(copy);
        },
        Qt::QueuedConnection);
  });
  shared->side->moveToThread(&shared->thread);
  shared->thread.setObjectName(QStringLiteral("photo index"));
  shared->thread.start();
  // The worker says it listens before it opens the database.
  auto ready = std::make_shared<OutcomeSlot<bool>>();
  WorkerSide* side = shared->side;
  QMetaObject::invokeMethod(
      side,
      [side, ready, replies] {
        QMetaObject::invokeMethod(replies, [ready] { ready->succeed(true); }, Qt::QueuedConnection);
        side->open();
      },
      Qt::QueuedConnection);
  auto waiting = ready->wait();
  co_await waiting;
  co_return std::shared_ptr<PhotoIndexWorker>(new PhotoIndexWorker(shared));
}

PhotoIndexWorker::~PhotoIndexWorker() {
  WorkerSide* side = shared_->side;
  QThread* thread = &shared_->thread;
  QMetaObject::invokeMethod(
      side,
      [side, thread] {
        side->shutDown();
        thread->quit();
      },
      Qt::QueuedConnection);
  thread->wait();
  delete side;
}

std::int64_t PhotoIndexWorker::nextId() const { return shared_->nextId; }

QCoro::Task<std::any> PhotoIndexWorker::send(QString op, std::any argument) {
  const std::int64_t id = shared_->nextId++;
  auto slot = std::make_shared<OutcomeSlot<std::any>>();
  shared_->waiting.emplace(id, slot);
  WorkerSide* side = shared_->side;
  QMetaObject::invokeMethod(
      side, [side, id, op, argument = std::move(argument)] { side->handle(id, op, argument); },
      Qt::QueuedConnection);
  // The handle stays alive while a request waits.
  const std::shared_ptr<Shared> keep = shared_;
  auto waiting = slot->wait();
  std::any result = co_await waiting;
  co_return result;
}

QCoro::Task<int> PhotoIndexWorker::merge(QString source, std::int64_t seen, std::vector<IndexItem> items) {
  return ask<int>(QStringLiteral("merge"), MergeRequest{std::move(source), seen, std::move(items)});
}

QCoro::Task<int> PhotoIndexWorker::sweep(QString source, std::int64_t seen, PhotoIndexStore::Kept kept) {
  return ask<int>(QStringLiteral("sweep"), SweepRequest{std::move(source), seen, std::move(kept)});
}

QCoro::Task<void> PhotoIndexWorker::remove(std::vector<QString> keys) {
  auto asking = ask<NoResult>(QStringLiteral("remove"), std::move(keys));
  co_await std::move(asking);
}

QCoro::Task<void> PhotoIndexWorker::removeGone(std::vector<IndexRow> rows) {
  auto asking = ask<NoResult>(QStringLiteral("remove"), std::move(rows));
  co_await std::move(asking);
}

QCoro::Task<void> PhotoIndexWorker::setPlaces(PlacePairs places) {
  auto asking = ask<NoResult>(QStringLiteral("setPlaces"), std::move(places));
  co_await std::move(asking);
}

QCoro::Task<void> PhotoIndexWorker::warm() {
  auto asking = ask<NoResult>(QStringLiteral("warm"));
  co_await std::move(asking);
}

QCoro::Task<IndexCounts> PhotoIndexWorker::counts(SearchFilter filter) {
  return ask<IndexCounts>(QStringLiteral("counts"), std::move(filter));
}

QCoro::Task<std::int64_t> PhotoIndexWorker::bytes() { return ask<std::int64_t>(QStringLiteral("bytes")); }

QCoro::Task<std::map<QString, QString>> PhotoIndexWorker::places() {
  return ask<std::map<QString, QString>>(QStringLiteral("places"));
}

QCoro::Task<std::vector<PhotoHit>> PhotoIndexWorker::search(std::vector<float> query, SearchFilter filter) {
  return ask<std::vector<PhotoHit>>(QStringLiteral("search"),
                                    SearchRequest{std::move(query), std::move(filter), kSearchLimit});
}

}  // namespace kelvo
