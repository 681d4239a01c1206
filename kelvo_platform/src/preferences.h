// The preferences store: typed values (booleans, integers, doubles,
// strings, string lists) under dotted keys, kept as one JSON object in
// "preferences.json" of the application-support folder.
//
// Reads answer from memory at once. A change is made in memory at once and
// then written: the returned task completes when a write that holds the
// change is on disk, and throws std::runtime_error when it failed. Writes go
// through a temporary file and a rename, one at a time on a background
// thread, so a process killed between writes leaves the old or the new file.
// A value of another type than asked for reads as missing.
#pragma once

#include "json_files.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace kelvo {

class Preferences : public QObject {
  Q_OBJECT
 public:
  // The store of the application-support folder, loaded on first use.
  static Preferences& instance();

  // A store on a file of its own (tests, tools). Loads it at once.
  explicit Preferences(QString filePath);
  ~Preferences() override;

  QString filePath() const { return filePath_; }

  std::optional<bool> getBool(const QString& key) const;
  std::optional<std::int64_t> getInt(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QString> getString(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;
  bool containsKey(const QString& key) const;
  // Whether the key is there and holds no value (a JSON null).
  bool holdsNull(const QString& key) const;
  QStringList keys() const;

  QCoro::Task<void> setBool(const QString& key, bool value);
  QCoro::Task<void> setInt(const QString& key, std::int64_t value);
  QCoro::Task<void> setDouble(const QString& key, double value);
  QCoro::Task<void> setString(const QString& key, const QString& value);
  QCoro::Task<void> setStringList(const QString& key, const QStringList& value);
  QCoro::Task<void> remove(const QString& key);

  // Waits for every write started so far.
  QCoro::Task<void> flush();

  // What the user should be told about the stored settings (a file that
  // could not be read and was set aside, a value kept aside), each once.
  QStringList takeNotices();
  // Adds a sentence to be told among them (what a value kept aside held
  // that its reader could not use, once that is known).
  void addNotice(const QString& notice);

  // Keeps a copy of the value stored under `key` (text as it is, any other
  // value as its JSON), which its reader found damaged, beside the file ("<file>.<key>.unreadable-<stamp>") before
  // anything writes over it; answers the copy's path. When the copy cannot
  // be made the key is not written again in this run, and nothing is
  // answered. `what` names the value in the notice for the user; `more`,
  // when given, is a sentence the notice ends with.
  QCoro::Task<std::optional<QString>> keepAside(QString key, QString what, QString more = {});

 signals:
  void changed();

 private:
  struct Shared;  // what the writer thread shares with the store

  void load();
  QCoro::Task<void> store(const QString& key, Json value);
  static QCoro::Task<void> refuseHeld(QString key);
  QCoro::Task<void> persist();
  std::uint64_t handOver();
  // On the writer: writes the newest snapshot; answers its failure (an
  // empty text when it worked).
  static WriteFailure writeSnapshot(Shared& shared, const QString& path, std::uint64_t generation);
  const Json* find(const QString& key) const;

  QString filePath_;
  Json values_ = Json::object();
  // Why the file on disk must not be replaced (it is there but could not be
  // read); empty when writes may go ahead.
  QString keepsFile_;
  QStringList notices_;
  // Keys whose damaged stored value is not yet safely kept aside.
  QSet<QString> heldKeys_;
  std::shared_ptr<Shared> shared_;
  QThreadPool writer_;
};

}  // namespace kelvo
