/*
 * Runs a page that edits one sound by writing a new WAV file for each step and answers with the
 * path of the result. open() restores a draft or converts the sound, and showFile() loads a file
 * for playing and reads its samples. An edit goes through step(), runJob() and stepJob(), which
 * adds the file to history_ once it is shown; undo and redo only move index_. busy_ admits one job
 * at a time. Volume, speed and pitch stay settings until saveJob() renders them. The page can be
 * destroyed during any wait, so its coroutines check a QPointer before they touch members again.
 */
#include "audio_edit_page.h"

#include "audio_edit_draft.h"
#include "audio_edit_texts.h"
#include "audio_engine.h"

#include "app_folders.h"
#include "background.h"
#include "clock.h"
#include "debug_log.h"
#include "icon_button.h"
#include "kelvo_app_bar.h"
#include "kelvo_busy_dot.h"
#include "kelvo_dialog_frame.h"
#include "kelvo_routes.h"
#include "kit_control.h"
#include "kit_style.h"
#include "navigator.h"
#include "services/camera_media.h"
#include "services/ffmpeg_media_io.h"
#include "services/media_drafts.h"
#include "theme_controller.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelvo {
namespace {

constexpr const char* kArea = "sound editor";
// In milliseconds. A selection that ends up shorter than this after being fitted to a new sound is
// dropped, while one of exactly 20 stays.
constexpr std::int64_t kShortestSelection = 20;
// More than a label: mayClose() compares busy_ with this text to know that a save is running, so
// saving must always be started with this constant.
const QString kSaving = QStringLiteral("Saving\u2026");

QString failureText(const std::exception& error) {
  if (const auto* media = dynamic_cast<const CameraMediaException*>(&error)) return media->message();
  return QString::fromUtf8(error.what());
}

}  // namespace

// startLogged() is given a task without a value, so this small coroutine waits for the job and
// drops its answer. The job is a parameter and thus lives in the coroutine's frame, and the lambda
// captures nothing that could vanish with it.
void AudioEditPage::launch(QCoro::Task<bool> job) {
  startLogged([](QCoro::Task<bool> task) -> QCoro::Task<void> { co_await std::move(task); }(std::move(job)), kArea);
}

AudioEditPage::AudioEditPage(QString path, QWidget* parent)
    : QWidget(parent), engine_(AudioEngine::instance()), path_(std::move(path)) {
  buildFrame();
  refresh();
  startLogged(open(), kArea);
}

// The engine is shared and outlives the page, so the page has to give back its voice and source
// itself.
AudioEditPage::~AudioEditPage() {
  stopTicker();
  releaseVoiceAndSource();
}

// Only a running save holds the page open. During other jobs it may close, and their coroutines
// notice that at their next check.
QCoro::Task<bool> AudioEditPage::mayClose() { co_return busy_ != kSaving; }

// The folder is named by the sound's fingerprint, which lets a later visit find the files its
// draft points to.
QString AudioEditPage::workingFolderOf(const QString& path) {
  return AppFolders::join(AppFolders::join(AppFolders::applicationSupport(), QStringLiteral("audio_edit")),
                          soundEditFingerprint(path));
}

// firstWork_ is set only when the sound was converted on this visit. After restoring a draft's
// file it is unset, so that sound counts as changed even before a new edit. Undoing back to the
// first file with neutral settings counts as unchanged.
bool AudioEditPage::changed() const {
  return current() != firstWork_.value_or(QString()) || volume_ != 1 || speed_ != 1 || semitones_ != 0;
}

QString AudioEditPage::layoutName() const {
  return sound_ && sound_->channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo");
}

// The counter keeps two names apart that are made within the same millisecond.
QString AudioEditPage::fresh(const QString& kind) {
  const QString name = QStringLiteral("%1-%2-%3.wav").arg(kind).arg(QDateTime::currentMSecsSinceEpoch()).arg(counter_++);
  return AppFolders::join(folder_, name);
}

// Accepts only an existing plain file that lies directly in the working folder, no link and
// nothing in a subfolder. Canonical paths are compared, so links in the folder's own path make no
// difference. Both the deletion of steps and the paths read from a draft depend on this check.
bool AudioEditPage::insideWorkingFolder(const QString& path) const {
  const QFileInfo file(path);
  if (!file.isFile() || file.isSymLink()) return false;
  return QFileInfo(file.absolutePath()).canonicalFilePath() == QFileInfo(folder_).canonicalFilePath();
}

// Deletes a step's file unless something still needs it: the first file is what changed() compares
// with, and a dropped step may still be the clip.
void AudioEditPage::forget(const QString& path) {
  if (path == firstWork_ || path == clip_) return;
  if (insideWorkingFolder(path)) QFile::remove(path);
}

// A negative index means that no file is open yet. The draft names only the current file, not the
// whole history, so undo starts afresh on the next visit.
void AudioEditPage::keepDraft() {
  if (index_ < 0) return;
  AudioEditDraft draft;
  draft.work = current();
  draft.clip = clip_;
  draft.volume = volume_;
  draft.speed = speed_;
  draft.keepPitch = keepPitch_;
  draft.semitones = semitones_;
  MediaDrafts::instance().save(QString::fromLatin1(kDraftKind), path_, draft.toJson());
}

// Takes over only the settings. The draft's file paths are checked separately in open() before
// they are used.
void AudioEditPage::putBack(const AudioEditDraft& draft) {
  volume_ = draft.volume;
  speed_ = draft.speed;
  keepPitch_ = draft.keepPitch;
  semitones_ = draft.semitones;
}

QCoro::Task<void> AudioEditPage::open() {
  QPointer<AudioEditPage> shown = this;
  try {
    if (!engine_.initialized()) {
      auto starting = engine_.initialize();
      co_await std::move(starting);
      if (!shown) co_return;
    }
    folder_ = workingFolderOf(path_);
    if (!QDir().mkpath(folder_)) throw std::runtime_error("The working folder cannot be made.");
    auto loading = MediaDrafts::instance().load(QString::fromLatin1(kDraftKind), path_);
    const std::optional<Json> stored = co_await std::move(loading);
    if (!shown) co_return;
    std::optional<AudioEditDraft> draft;
    if (stored) draft = AudioEditDraft::fromJson(*stored);

    QString work;
    // A path from the draft is used only if it passes the folder check. Otherwise the original is
    // converted again, and the draft's settings still apply.
    if (draft && draft->work && insideWorkingFolder(*draft->work)) {
      work = QFileInfo(*draft->work).absoluteFilePath();
    } else {
      const QString target = fresh(QStringLiteral("step"));
      auto converting = audioPreviewWav(path_);
      const QString made = co_await std::move(converting);
      // The page went away during the conversion, so nobody else would remove the file it
      // produced.
      if (!shown) {
        QFile::remove(made);
        co_return;
      }
      // If the file cannot be renamed it is copied. The converted file is removed in both cases,
      // and only then is a failed copy reported.
      if (!QFile::rename(made, target)) {
        const bool copied = QFile::copy(made, target);
        QFile::remove(made);
        if (!copied) throw std::runtime_error("The working copy cannot be made.");
      }
      work = target;
      firstWork_ = target;
    }
    if (draft && draft->clip && insideWorkingFolder(*draft->clip)) clip_ = QFileInfo(*draft->clip).absoluteFilePath();

    // What an earlier visit left behind goes; folders stay.
    const QFileInfoList left = QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    // This may run only after work and clip_ are settled, or it would delete them. Names are
    // compared as text, which is why the draft's paths were made absolute above.
    for (const QFileInfo& file : left) {
      const QString name = file.absoluteFilePath();
      if (name != work && name != clip_) QFile::remove(name);
    }

    history_ = {work};
    index_ = 0;
    if (draft) putBack(*draft);
    auto showing = showFile(work);
    co_await std::move(showing);
    if (!shown) co_return;

    // A draft without a work file may still hold a range. One over the whole sound is not made a
    // selection. With a length of 5000, 0 to 5000 gives none, and 1000.4 to 9000 gives 1000 to
    // 5000.
    if (draft && !draft->work) {
      const double start = draft->start, end = draft->end;
      if (start >= 0 && start < end && !(start == 0 && end >= double(length()))) {
        selection_ = MsRange{std::int64_t(std::llround(start)), std::min<std::int64_t>(std::llround(end), length())};
        refresh();
      }
    }
  } catch (const std::exception& error) {
    if (shown) {
      error_ = QStringLiteral("Could not open the sound: ") + failureText(error);
      refresh();
    }
  }
}

QCoro::Task<void> AudioEditPage::showFile(QString path) {
  QPointer<AudioEditPage> shown = this;
  AudioEngine& engine = engine_;  // still there when the page is not
  pausePreview();
  releaseVoiceAndSource();
  refresh();

  // Both tasks are created before the first wait. Each is awaited in its own try, so a failure in
  // one still lets the other finish and a loaded source can be given back.
  auto reading = SoundWav::read(path);
  auto loading = engine.load(path);
  std::exception_ptr failure;
  std::optional<int> source;
  std::optional<SoundWav> wav;
  try {
    source = co_await std::move(loading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (source) engine.setPitchFilter(*source, true);
  try {
    wav = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();  // the reader's message tells more
  }
  // The page has not taken over the source yet, so it is released here on failure or when the page
  // is gone. The local engine reference is used because engine_ may no longer exist.
  if (failure || !shown) {
    if (source) engine.release(*source);
    if (failure) std::rethrow_exception(failure);
    co_return;
  }

  // Has to be read before sound_ is replaced, as it tells whether the old view showed the whole
  // sound.
  const std::int64_t oldLength = length();
  const bool hadSound = sound_.has_value();
  source_ = source;
  sound_ = std::move(wav);
  // At least 1, so that even an empty sound gives the view a width above zero.
  const std::int64_t l = std::max<std::int64_t>(length(), 1);
  // A view of the whole sound stays a view of the whole, and a zoomed one stays unless it ends
  // past the new sound. When 10000 ms are cut to 6000, the view 0 to 10000 becomes 0 to 6000,
  // while 2000 to 5000 is kept.
  if (!hadSound || (view_.first == 0 && view_.second >= oldLength) || view_.second > l) view_ = {0, l};
  playLine_ = std::clamp<std::int64_t>(playLine_, 0, l);
  // The selection is fitted to the new length: 5990 to 7000 in a sound of 6000 shrinks to 10 ms
  // and is dropped.
  if (selection_) {
    MsRange s{std::clamp<std::int64_t>(selection_->first, 0, l), std::clamp<std::int64_t>(selection_->second, 0, l)};
    selection_ = s.second - s.first < kShortestSelection ? std::nullopt : std::optional<MsRange>(s);
  }
  refresh();
}

// Answers true only if the job ran without an error and the page is still there. The job is taken
// by value, so the lambda and its captures live in this frame for as long as the inner coroutine
// needs them.
QCoro::Task<bool> AudioEditPage::runJob(QString label, std::function<QCoro::Task<void>()> job) {
  if (busy_ || !sound_) co_return false;
  QPointer<AudioEditPage> shown = this;
  pausePreview();
  busy_ = label;
  error_.reset();
  refresh();
  bool ok = true;
  try {
    auto running = job();
    co_await std::move(running);
  } catch (const std::exception& error) {
    ok = false;
    if (shown) error_ = failureText(error);
  }
  // busy_ is cleared after a failure too, or the page would accept no further job.
  if (shown) {
    busy_.reset();
    refresh();
  }
  co_return ok && shown;
}

void AudioEditPage::step(const QString& label, SoundPieces pieces, StepOptions options) {
  auto running = runJob(label, [this, pieces = std::move(pieces), options = std::move(options)] {
    return stepJob(pieces, options);
  });
  launch(std::move(running));
}

QCoro::Task<void> AudioEditPage::stepJob(SoundPieces pieces, StepOptions options) {
  QPointer<AudioEditPage> shown = this;
  const QString out = fresh(QStringLiteral("step"));
  // The current file is always the first input of the graph, and the optional other file the
  // second.
  QStringList inputs{current()};
  if (options.other) inputs << *options.other;
  const QString layout = options.layout.value_or(layoutName());
  auto running = runAudioGraph(inputs, soundGraph(pieces, layout, length()), out);
  co_await std::move(running);
  if (!shown) co_return;

  // Set before showFile(), which fits both to the length of the new sound.
  selection_ = options.select;
  if (options.moveTo) playLine_ = *options.moveTo;
  // The history takes the new file only once it is shown, so it never
  // points at a file that failed to load.
  try {
    auto showing = showFile(out);
    co_await std::move(showing);
  } catch (...) {
    if (shown) forget(out);
    throw;
  }
  if (!shown) co_return;
  while (history_.size() > index_ + 1) forget(history_.takeLast());
  history_.append(out);
  ++index_;
  // Dropping the oldest entry shifts the others down by one, so index_ has to follow to stay on
  // the same file.
  if (history_.size() > kHistory) {
    forget(history_.takeFirst());
    --index_;
  }
  keepDraft();
  refresh();
}

// The index moves only after the file is shown, so if loading fails the history still points to
// the step it was on.
QCoro::Task<void> AudioEditPage::moveInHistory(int by) {
  QPointer<AudioEditPage> shown = this;
  const int target = index_ + by;
  if (target < 0 || target >= history_.size()) co_return;
  auto showing = showFile(history_[target]);
  co_await std::move(showing);
  if (!shown) co_return;
  index_ = target;
  keepDraft();
  refresh();
}

void AudioEditPage::undo() {
  if (busy_ || index_ < 1) return;
  auto running = runJob(QStringLiteral("Undoing\u2026"), [this] { return moveInHistory(-1); });
  launch(std::move(running));
}

void AudioEditPage::redo() {
  if (busy_ || index_ < 0 || index_ >= history_.size() - 1) return;
  auto running = runJob(QStringLiteral("Redoing\u2026"), [this] { return moveInHistory(1); });
  launch(std::move(running));
}

// An unchanged sound is not rendered again: the page answers with the original path.
void AudioEditPage::done() {
  if (!sound_ || busy_) return;
  if (changed()) {
    startLogged(saveAndClose(), kArea);
  } else {
    startLogged(finishUnchanged(), kArea);
  }
}

QCoro::Task<void> AudioEditPage::saveAndClose() {
  QPointer<AudioEditPage> shown = this;
  // Lives in this coroutine's frame and is filled by saveJob() through a pointer. It stays unset
  // when saving fails, so the page remains open with its error.
  std::optional<QString> result;
  auto running = runJob(kSaving, [this, &result] { return saveJob(&result); });
  co_await std::move(running);
  if (result && shown) closeWith(*result);
}

QCoro::Task<void> AudioEditPage::saveJob(std::optional<QString>* result) {
  QPointer<AudioEditPage> shown = this;
  const EditAudioOptions options{.keepPitch = keepPitch_, .semitones = semitones_, .speed = speed_, .volume = volume_};
  auto rendering = editAudio(current(), std::chrono::milliseconds(length()), Duration(0), options);
  const QString out = co_await std::move(rendering);
  if (!shown) {
    // Nobody takes the file any more: the edit stays in its draft.
    QFile::remove(out);
    co_return;
  }
  // The draft and the working folder go only after rendering has succeeded, since the rendering
  // reads the current file from that folder.
  auto finishing = finish();
  co_await std::move(finishing);
  *result = out;
}

QCoro::Task<void> AudioEditPage::finishUnchanged() {
  QPointer<AudioEditPage> shown = this;
  auto finishing = finish();
  co_await std::move(finishing);
  if (shown) closeWith(path_);
}

QCoro::Task<void> AudioEditPage::finish() {
  QPointer<AudioEditPage> shown = this;
  stopTicker();
  releaseVoiceAndSource();
  // Copied before the wait, because the folder is still to be removed if the page is gone by then.
  const QString folder = folder_;
  auto clearing = MediaDrafts::instance().clear(QString::fromLatin1(kDraftKind), path_);
  co_await std::move(clearing);
  if (!folder.isEmpty()) QDir(folder).removeRecursively();
  if (shown) refresh();
}

void AudioEditPage::closeWith(const QString& answer) {
  if (!closeRouteOf(this, answer)) debugLog(kArea, QStringLiteral("the page was not on a navigator"));
}

void AudioEditPage::setSelection(std::optional<MsRange> selection) {
  selection_ = selection;
  refresh();
}

void AudioEditPage::setView(MsRange view) {
  view_ = view;
  refresh();
}

void AudioEditPage::zoom(double factor) {
  if (!sound_) return;
  view_ = zoomedView(view_, factor, length());
  refresh();
}

// Gives nothing when there is no navigator or the page closes without an answer. Otherwise it
// gives the new file's path, or the given path if nothing was changed.
QCoro::Task<std::optional<QString>> editAudioRecording(QWidget* context, QString path) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return std::nullopt;
  auto route = std::make_unique<PageRoute>([path] { return new AudioEditPage(path); });
  auto pushing = navigator->pushFor<QString>(std::move(route));
  std::optional<QString> answer = co_await std::move(pushing);
  co_return answer;
}

}  // namespace kelvo
