#include "ui/audio_edit_page.h"

#include "audio_engine.h"
#include "services/audio_edit_draft.h"
#include "services/audio_edit_texts.h"

#include "app_folders.h"
#include "background.h"
#include "clock.h"
#include "controls/busy_dot.h"
#include "controls/control.h"
#include "debug_log.h"
#include "dialogs/dialog_frame.h"
#include "icon_button.h"
#include "kit_style.h"
#include "messages/failure_text.h"
#include "navigation/app_bar.h"
#include "navigation/routes.h"
#include "navigator.h"
#include "services/camera_media.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_media_io.h"
#include "services/media_drafts.h"
#include "services/sound_edit_work.h"
#include "ui/draft_notice.h"
#include "theme_controller.h"
#include "worker.h"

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
#include <utility>

namespace kelvo {
namespace {

constexpr const char* kArea = "sound editor";
constexpr std::int64_t kShortestSelection = 20;
const QString kSaving = QStringLiteral("Saving\u2026");
const QString kOutputLost = QStringLiteral("The sound output went away, so the preview stopped.");

// Removes every file directly inside `folder` but those named in `keep`;
// each failure is ignored and folders stay. Runs on a worker.
void removeFilesBut(const QString& folder, const QStringList& keep) {
  const QFileInfoList left = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& file : left) {
    if (!keep.contains(file.absoluteFilePath())) QFile::remove(file.absoluteFilePath());
  }
}

QCoro::Task<void> removeFolder(QString folder) {
  if (folder.isEmpty()) co_return;
  auto removing = onWorker([folder] { QDir(folder).removeRecursively(); });
  co_await std::move(removing);
}

}  // namespace

// Lets the draft of `path` and its working folder go, in that order, the
// folder's files on a worker. Needs no page: it also ends a Done whose page
// went away after its result was kept.
QCoro::Task<void> AudioEditPage::dropWork(QString path, QString folder) {
  auto clearing = MediaDrafts::instance().clear(QString::fromLatin1(kDraftKind), path);
  co_await std::move(clearing);
  auto removing = removeFolder(std::move(folder));
  co_await std::move(removing);
}

void AudioEditPage::launch(QCoro::Task<bool> job) {
  startLogged([](QCoro::Task<bool> task) -> QCoro::Task<void> { co_await std::move(task); }(std::move(job)), kArea);
}

AudioEditPage::AudioEditPage(QString path, SoundEditHooks::Keep keep, QWidget* parent)
    : QWidget(parent),
      engine_(AudioEngine::instance()),
      path_(std::move(path)),
      keep_(std::move(keep)),
      jobs_(std::make_shared<JobStop>()) {
  buildFrame();
  refresh();
  tellWhenDraftNotKept(this, QString::fromLatin1(kDraftKind));
  // A device that goes away ends the preview where it was, said plainly.
  connect(&engine_.notices(), &AudioEngineNotices::outputLost, this, [this] {
    if (!playing_) return;
    pausePreview();
    banner(kOutputLost);
  });
  startLogged(open(), kArea);
}

AudioEditPage::~AudioEditPage() {
  jobs_->stop();
  stopTicker();
  releaseVoiceAndSource();
  // Without a draft nothing will come back to the working copy: it goes
  // with the page instead of staying on disk for good.
  if (!drafted_) startLogged(removeFolder(folder_), kArea);
}

QCoro::Task<bool> AudioEditPage::mayClose() { co_return busy_ != kSaving; }

bool AudioEditPage::saving() const { return busy_ == kSaving; }

QString AudioEditPage::workingFolderOf(const QString& path) {
  return soundEditFolderOf(path);
}

bool AudioEditPage::changed() const {
  return current() != firstWork_.value_or(QString()) || volume_ != 1 || speed_ != 1 || semitones_ != 0;
}

QString AudioEditPage::layoutName() const {
  return sound_ && sound_->channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo");
}

QString AudioEditPage::fresh(const QString& kind) {
  const QString name = QStringLiteral("%1-%2-%3.wav").arg(kind).arg(QDateTime::currentMSecsSinceEpoch()).arg(counter_++);
  return AppFolders::join(folder_, name);
}

bool AudioEditPage::insideWorkingFolder(const QString& path) const {
  const QFileInfo file(path);
  if (!file.isFile() || file.isSymLink()) return false;
  return QFileInfo(file.absolutePath()).canonicalFilePath() == QFileInfo(folder_).canonicalFilePath();
}

void AudioEditPage::forget(const QString& path) {
  if (path == firstWork_ || path == clip_) return;
  if (insideWorkingFolder(path)) QFile::remove(path);
}

void AudioEditPage::keepDraft() {
  if (index_ < 0 || finished_) return;
  AudioEditDraft draft;
  draft.work = current();
  draft.clip = clip_;
  draft.volume = volume_;
  draft.speed = speed_;
  draft.keepPitch = keepPitch_;
  draft.semitones = semitones_;
  draft.source = edited_;
  MediaDrafts::instance().save(QString::fromLatin1(kDraftKind), path_, draft.toJson());
  drafted_ = true;
  if (edited_ && edited_->content.isEmpty() && !fingerprinting_) startLogged(fingerprintEdited(), kArea);
}

QCoro::Task<void> AudioEditPage::fingerprintEdited() {
  QPointer<AudioEditPage> shown = this;
  fingerprinting_ = true;
  const QString kind = QString::fromLatin1(kDraftKind), path = path_;
  const DraftSource mark = *edited_;
  // Read once, for the draft's mark, on a worker: a later visit then tells
  // the file by its size and time alone.
  auto reading = onWorker([mark] { return mark.fingerprint(); });
  std::optional<DraftSource> marked = co_await std::move(reading);
  if (!marked) co_return;
  if (shown) {
    edited_ = marked;
    keepDraft();
    co_return;
  }
  // Left meanwhile: the draft it left takes the fingerprint (one that Done
  // let go stays gone).
  auto loading = MediaDrafts::instance().load(kind, path, AudioEditDraft::unusable);
  std::optional<Json> stored = co_await std::move(loading);
  if (!stored || DraftSource::fromDraft(*stored) != mark) co_return;
  marked->putInto(*stored);
  MediaDrafts::instance().save(kind, path, std::move(*stored));
}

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
    // A rate far below any recording's would make a huge working copy.
    auto probing = soundRateTooLow(path_);
    const bool refused = co_await std::move(probing);
    if (!shown) co_return;
    if (refused) {
      error_ = kSoundRefused;
      refresh();
      co_return;
    }
    // The draft is known before the folder is the page's: a page closed in
    // between never takes a stored draft's files with it.
    auto loading = MediaDrafts::instance().load(QString::fromLatin1(kDraftKind), path_, AudioEditDraft::unusable);
    const std::optional<Json> stored = co_await std::move(loading);
    if (!shown) co_return;
    std::optional<AudioEditDraft> draft;
    if (stored) draft = AudioEditDraft::fromJson(*stored);
    // The file's bytes are read only when the draft's mark cannot tell it
    // by its size and time.
    auto marking = onWorker([path = path_, known = draft ? draft->source : std::nullopt] {
      return DraftSource::now(path, known);
    });
    edited_ = co_await std::move(marking);
    if (!shown) co_return;
    // A draft of the file before it was replaced (a run killed in Done,
    // after the result took its place) is no edit of this one; the same
    // bytes renamed or touched since still are.
    if (draft && draft->source && (!edited_ || !draft->source->sameContent(*edited_))) draft.reset();
    drafted_ = draft.has_value();
    folder_ = workingFolderOf(path_);
    if (!QDir().mkpath(folder_)) throw CameraMediaException(QStringLiteral("The working folder cannot be made."));

    QString work;
    if (draft && draft->work && insideWorkingFolder(*draft->work)) {
      work = QFileInfo(*draft->work).absoluteFilePath();
    } else {
      // The working copy is written in its folder at once: no move across
      // file systems, no copy of the whole sound afterwards.
      const QString target = fresh(QStringLiteral("step"));
      auto converting = audioPreviewWav(path_, target, jobs_);
      const QString made = co_await std::move(converting);
      if (!shown) co_return;  // the file goes with the folder's next cleaning
      work = QFileInfo(made).absoluteFilePath();
      firstWork_ = work;
    }
    if (draft && draft->clip && insideWorkingFolder(*draft->clip)) clip_ = QFileInfo(*draft->clip).absoluteFilePath();

    // What an earlier visit left behind goes; folders stay.
    QStringList keep{work};
    if (clip_) keep << *clip_;
    auto cleaning = onWorker([folder = folder_, keep] { removeFilesBut(folder, keep); });
    co_await std::move(cleaning);
    if (!shown) co_return;

    history_ = {work};
    index_ = 0;
    if (draft) putBack(*draft);
    auto showing = showFile(work);
    co_await std::move(showing);
    if (!shown) co_return;

    if (draft && !draft->work) {
      // Cut to the sound before rounding: a damaged draft's number may lie
      // beyond what a 64-bit count of milliseconds holds.
      const double start = draft->start, end = std::min(draft->end, double(length()));
      if (start >= 0 && start < end && !(start == 0 && end >= double(length()))) {
        selection_ = MsRange{std::int64_t(std::llround(start)), std::int64_t(std::llround(end))};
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
  if (failure || !shown) {
    if (source) engine.release(*source);
    if (failure) std::rethrow_exception(failure);
    co_return;
  }

  const std::int64_t oldLength = length();
  const bool hadSound = sound_.has_value();
  source_ = source;
  sound_ = std::move(wav);
  const std::int64_t l = std::max<std::int64_t>(length(), 1);
  if (!hadSound || (view_.first == 0 && view_.second >= oldLength) || view_.second > l) view_ = {0, l};
  playLine_ = std::clamp<std::int64_t>(playLine_, 0, l);
  if (selection_) {
    MsRange s{std::clamp<std::int64_t>(selection_->first, 0, l), std::clamp<std::int64_t>(selection_->second, 0, l)};
    selection_ = s.second - s.first < kShortestSelection ? std::nullopt : std::optional<MsRange>(s);
  }
  refresh();
}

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
  if (shown) {
    busy_.reset();
    // A Done pressed meanwhile finishes now; after a failed step the page
    // stays with the failure's text.
    const bool finish = std::exchange(doneWaits_, false) && ok;
    refresh();
    if (finish) done();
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
  QStringList inputs{current()};
  if (options.other) inputs << *options.other;
  const QString layout = options.layout.value_or(layoutName());
  auto running = runAudioGraph(inputs, soundGraph(pieces, layout, length()), out, jobs_);
  co_await std::move(running);
  if (!shown) co_return;

  // The selection and the play line move with the new file, and come back
  // when it cannot be shown; the history takes the new file only once it
  // is shown, so it never points at a file that failed to load.
  const std::optional<MsRange> selectedBefore = selection_;
  const std::int64_t playLineBefore = playLine_;
  selection_ = options.select;
  if (options.moveTo) playLine_ = *options.moveTo;
  try {
    auto showing = showFile(out);
    co_await std::move(showing);
  } catch (...) {
    if (shown) {
      selection_ = selectedBefore;
      playLine_ = playLineBefore;
      forget(out);
    }
    throw;
  }
  if (!shown) co_return;
  while (history_.size() > index_ + 1) forget(history_.takeLast());
  history_.append(out);
  ++index_;
  if (history_.size() > kHistory) {
    forget(history_.takeFirst());
    --index_;
  }
  keepDraft();
  refresh();
}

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

void AudioEditPage::done() {
  if (!sound_ || saving() || doneWaits_) return;
  if (busy_) {
    // A step is still being applied: Done follows it.
    doneWaits_ = true;
    refresh();
    return;
  }
  if (changed()) {
    startLogged(saveAndClose(), kArea);
  } else {
    startLogged(finishUnchanged(), kArea);
  }
}

QCoro::Task<void> AudioEditPage::saveAndClose() {
  QPointer<AudioEditPage> shown = this;
  std::optional<QString> result;
  auto running = runJob(kSaving, [this, &result] { return saveJob(&result); });
  co_await std::move(running);
  if (result && shown) closeWith(*result);
}

QCoro::Task<void> AudioEditPage::saveJob(std::optional<QString>* result) {
  QPointer<AudioEditPage> shown = this;
  const EditAudioOptions options{.keepPitch = keepPitch_, .semitones = semitones_, .speed = speed_, .volume = volume_};
  auto rendering = editAudio(current(), std::chrono::milliseconds(length()), Duration(0), options, jobs_);
  const QString out = co_await std::move(rendering);
  if (!shown) {
    // Nobody takes the file any more: the edit stays in its draft.
    QFile::remove(out);
    co_return;
  }
  if (keep_) {
    // The result is stored before the draft and the working files go, so
    // a failure or a kill on the way leaves the edit to try again.
    const SoundEditHooks::Keep keep = keep_;
    const QString path = path_, folder = folder_;
    try {
      auto keeping = keep(out);
      co_await std::move(keeping);
    } catch (const std::exception& error) {
      QFile::remove(out);
      throw CameraMediaException(QStringLiteral("Could not keep the edited sound: ") + failureText(error));
    }
    QFile::remove(out);
    if (!shown) {
      auto dropping = dropWork(path, folder);
      co_await std::move(dropping);
      co_return;
    }
  }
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
  finished_ = true;  // no draft after this
  stopTicker();
  releaseVoiceAndSource();
  auto dropping = dropWork(path_, folder_);
  co_await std::move(dropping);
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

QCoro::Task<std::optional<QString>> editAudioRecording(QWidget* context, QString path, SoundEditHooks::Keep keep) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return std::nullopt;
  auto route = std::make_unique<PageRoute>([path, keep] { return new AudioEditPage(path, keep); });
  auto pushing = navigator->pushFor<QString>(std::move(route));
  std::optional<QString> answer = co_await std::move(pushing);
  co_return answer;
}

}  // namespace kelvo
