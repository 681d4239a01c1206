// What the home screen does with what was taken: the item actions (view,
// rename, delete with Undo, show in folder, share), `say`, `run` with its
// busy flag, and the remembered open screens ("camera.openScreens" and the
// last-use stamp). It belongs to one screen, `screen`, and after every wait
// it checks that the screen is still there.
#pragma once

#include "ui/item_action.h"

#include "json_files.h"
#include "services/camera_browse.h"
#include "services/camera_item.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <QTimer>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

namespace kelvo {

class CameraRoll;
class CameraSettings;
class Preferences;

class TakenItems final : public QObject {
  Q_OBJECT
 public:
  static inline const QString kScreensKey = QStringLiteral("camera.openScreens");
  static inline const QString kUsedAtKey = QStringLiteral("camera.openScreens.usedAt");

  TakenItems(QWidget* screen, CameraRoll& roll, CameraSettings& settings, Preferences& store);
  ~TakenItems() override;

  CameraRoll& roll() const { return roll_; }
  CameraSettings& settings() const { return settings_; }
  Preferences& store() const { return store_; }
  bool busy() const { return busy_; }
  // The number of change steps so far; item pages follow it.
  int changes() const { return changes_; }

  // Shows `text` in the notification bar while the screen is there.
  void say(const QString& text) const;
  // What a change of an item that the roll could not store says, before why.
  static inline const QString kNotKept = QStringLiteral("Could not keep the change: ");
  // Busy while `job` runs; a failure is said in its own words.
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> job);

  std::vector<ItemAction> itemActions(const CameraEntry& entry);

  QCoro::Task<void> rename(CameraItem item);
  QCoro::Task<void> remove(CameraItem item);
  QCoro::Task<void> showFolder(CameraItem item);
  // Shares the item's file, first offering to copy its transcript.
  QCoro::Task<void> share(CameraItem item);
  // True when sharing may go on: the item has no transcript to copy, or
  // the user chose to share with or without copying it.
  QCoro::Task<bool> offerTranscript(CameraItem item);
  // The media viewer on the screen's photos and videos, starting at `item`.
  QCoro::Task<void> fullScreen(CameraItem item, bool own);
  // The item's editor (photo, video or sound editor) inside the remembered
  // screen {"s": "edit", "path"}; its result replaces the item.
  QCoro::Task<void> edit(CameraItem item);
  // The photo editor on an entry's photo inside the remembered screen
  // {"s": "entryEdit", "id"}; its result replaces the photo.
  QCoro::Task<void> editEntryPhoto(CameraEntry entry);
  // Whether an editor of that kind is there (its hook is set).
  static bool hasEditor(CameraKind kind);
  // Writes down the item's speech with the transcriber; one at a time.
  QCoro::Task<void> transcribe(CameraItem item);
  bool transcribing() const { return transcribing_; }
  const std::optional<QString>& transcribingPath() const { return transcribingPath_; }
  int progress() const { return progress_; }

  // The item pager on the list the user pages through, starting at
  // `entry`; completes when it closes. While it is open a tapped photo
  // opens the viewer.
  QCoro::Task<void> openEntry(CameraEntry entry);
  bool pagerOpen() const { return pagerOpen_; }
  // The entries of the roll newest first, a dual recording once (its back
  // half), and the list the pager and viewer go through: the browse
  // section's list shown once it has given it.
  std::vector<CameraEntry> allEntries() const;
  std::vector<CameraEntry> openList() const { return openList_ ? openList_() : allEntries(); }
  void setOpenList(std::function<std::vector<CameraEntry>()> openList) { openList_ = std::move(openList); }
  // The change step of the browse half: a visible change of its state.
  void browseChanged() { change(); }

  // Does nothing; the capture flow calls it after keeping a file.
  QCoro::Task<void> autoSave(CameraItem item);

  // Runs `open` with `screen` in the list of open screens for as long as it
  // runs, the stored list following every change.
  QCoro::Task<void> remembered(Json screen, std::function<QCoro::Task<void>()> open);
  const std::vector<std::shared_ptr<Json>>& openScreens() const { return openScreens_; }

  // Reopens the remembered screens in their stored order through `reopen`
  // (the home screen's step, which hands what it does not know on to
  // reopenOne), or `fresh` alone when the application was last used 30
  // minutes ago or longer, or never. Stamps the last use from now on.
  using Reopen = std::function<QCoro::Task<bool>(Json screen)>;
  QCoro::Task<void> reopenScreens(Json fresh, Reopen reopen);
  // The screen objects of the stored "camera.openScreens" text, in order;
  // none when it is not a JSON array.
  static std::vector<Json> rememberedScreens(const QString& text);
  // The screens this half knows: "open", "full", "edit", "filter" and
  // "entryEdit". True when it was opened and the next one may follow.
  QCoro::Task<bool> reopenOne(Json screen);
  // The first answer of `find` that is not nothing, asked at once and then
  // every 250 ms, at most 40 times, while the screen is there.
  QCoro::Task<std::optional<CameraItem>> waitFor(std::function<std::optional<CameraItem>()> find);

  // The word editors' texts of an item, one per span, made from its words
  // on first need.
  std::vector<QString>& editorsOf(const CameraItem& item);
  // The editors' texts trimmed, empty ones left out, joined with blanks.
  QString transcriptOf(const CameraItem& item);
  // Editor `index` of the item now holds `text`; its save follows 600 ms
  // after the last edit. Every item edited meanwhile is saved.
  void edited(const CameraItem& item, int index, const QString& text);
  // Saves the pending word edits now (before a trash, a replacement or a
  // transcription, and when the screen goes).
  void saveWordsNow();
  // Forgets the editors of `path`.
  void dropEditors(const QString& path);

  // The last use, stamped in the store (milliseconds since the epoch).
  QCoro::Task<void> used();
  std::optional<QDateTime> lastUsed() const;

 signals:
  // The change step: a visible change of the screen's state.
  void changed();
  // The transcription's progress in whole percent.
  void progressChanged(int percent);

 private:
  void change();
  void keepScreens();
  void addEditorActions(std::vector<ItemAction>& actions, const CameraItem& item);
  static QCoro::Task<void> editNow(TakenItems* taken, CameraItem item);
  // The photo editor on the item's file; an unreadable file is said when
  // `sayUnreadable`, else it ends the edit silently.
  static QCoro::Task<void> editPhotoNow(TakenItems* taken, CameraItem item, bool sayUnreadable);
  // The filter page on an item inside the remembered screen {"s": "filter",
  // "path"}; its result is added to the roll as a new first item.
  QCoro::Task<void> filter(CameraItem item);
  static QCoro::Task<void> filterNow(TakenItems* taken, CameraItem item);
  std::optional<CameraItem> itemWithPath(const QString& path) const;
  std::optional<CameraEntry> entryWithId(const QString& id) const;
  static QCoro::Task<void> openNow(TakenItems* taken, QPointer<QWidget> context, std::vector<CameraEntry> list,
                                   int start);
  static QCoro::Task<void> renameJob(CameraRoll* roll, CameraItem item, QString name);

  void watchUse();
  static QCoro::Task<void> saveWords(QPointer<TakenItems> taken, CameraRoll* roll, QString path,
                                     std::vector<QString> texts);

  QPointer<QWidget> screen_;
  Preferences& store_;
  // The store while it is there: the stamps of the last use, which the
  // window's hiding and the application's state start, may come after the
  // store has gone (a screen waiting for its deletion).
  QPointer<Preferences> liveStore_;
  bool watching_ = false;
  bool pagerOpen_ = false;
  bool transcribing_ = false;
  std::optional<QString> transcribingPath_;
  int progress_ = 0;
  CameraRoll& roll_;
  CameraSettings& settings_;
  bool busy_ = false;
  int changes_ = 0;
  std::vector<std::shared_ptr<Json>> openScreens_;
  std::map<QString, std::vector<QString>> editors_;
  std::set<QString> unsavedWords_;
  QTimer* wordsTimer_;
  std::function<std::vector<CameraEntry>()> openList_;
};

// The base name offered by Rename: `name` up to its last ".", when that dot
// is not its first character; else the whole name.
QString renameBase(const QString& name);

}  // namespace kelvo
