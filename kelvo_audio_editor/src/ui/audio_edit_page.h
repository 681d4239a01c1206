// The sound editor's page: edits one sound file on its waveform through a
// WAV working copy in a working folder of its own. Every edit is a step
// that runs one FFmpeg graph over the current working file into a new one;
// the steps form an undo history of at most 30 files. Volume, speed and
// pitch are heard in the preview and put on the sound by "Done", which
// renders an M4A. The unfinished edit is kept as an "audio_edit" draft.
//
// The page's members are spread over three files: the page and its steps
// (audio_edit_page.cpp), the preview and the output settings
// (audio_edit_preview.cpp), and the tools (audio_edit_tools.cpp).
#pragma once

#include "services/sound_edits.h"
#include "services/sound_wav.h"
#include "ui/sound_waveform.h"

#include "draft_source.h"
#include "route.h"
#include "services/media_drafts.h"
#include "services/sound_editor_hooks.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedLayout;
class QTimer;

namespace kelvo {

class JobStop;

class AudioEngine;
class IconButton;
class KelvoFoldCard;
class Switch;
struct AudioEditDraft;

class AudioEditPage final : public QWidget, public ClosingGuard {
  Q_OBJECT
 public:
  static constexpr int kHistory = 30;
  static constexpr const char* kDraftKind = MediaDrafts::kSoundEdit;

  // Given `keep`, Done stores the edited sound through it (see
  // SoundEditHooks::Keep).
  explicit AudioEditPage(QString path, SoundEditHooks::Keep keep = {}, QWidget* parent = nullptr);
  ~AudioEditPage() override;

  // Back is refused while "Done" renders.
  QCoro::Task<bool> mayClose() override;

  // The working folder of an edited file.
  static QString workingFolderOf(const QString& path);

  // What the page shows (for its tests).
  const QStringList& history() const { return history_; }
  int historyIndex() const { return index_; }
  std::optional<QString> firstWorkFile() const { return firstWork_; }
  std::optional<QString> clip() const { return clip_; }
  const std::optional<SoundWav>& sound() const { return sound_; }
  std::int64_t length() const { return sound_ ? sound_->length : 0; }
  std::optional<MsRange> selection() const { return selection_; }
  MsRange view() const { return view_; }
  std::int64_t playLine() const { return playLine_; }
  bool playing() const { return playing_; }
  std::optional<int> voice() const { return voice_; }
  std::optional<int> source() const { return source_; }
  std::optional<QString> busyText() const { return busy_; }
  // Done was pressed while a step is still applied and follows it.
  bool doneWaiting() const { return doneWaits_; }
  // Done renders the sound.
  bool saving() const;
  std::optional<QString> errorText() const { return error_; }
  double volume() const { return volume_; }
  double speed() const { return speed_; }
  bool keepPitch() const { return keepPitch_; }
  double semitones() const { return semitones_; }
  bool changed() const;
  QWidget* findControl(const QString& name) const;

  // What the user does.
  void setSelection(std::optional<MsRange> selection);
  void setView(MsRange view);
  void moveTo(std::int64_t ms);
  void zoom(double factor);
  void undo();
  void redo();
  void done();
  void playPause();
  void setVolume(double volume, bool released);
  void setSpeed(double speed, bool released);
  void setKeepPitch(bool keep);
  void setSemitones(double semitones, bool released);

  // The tools.
  void copySelection(bool thenDelete = false);
  void paste();
  void deleteSelection();
  void keepSelection();
  void silenceSelection();
  void insertSilence();
  void addSound();
  void fade(bool fadeIn);
  void gain();
  void speedOf();
  void equalizer();
  void mono();
  void effect(const QString& label, const QString& filter);
  void insert(const QString& label, const QString& path);

  // The value that the preview's pitch filter has now (none without a voice).
  std::optional<double> appliedPitch() const { return appliedPitch_; }

  // A number asked of the user; tests answer it instead of a dialog.
  using NumberAsker = std::function<QCoro::Task<std::optional<double>>(QString title, double initial)>;
  static void setNumberAskerForTesting(NumberAsker asker);
  using PairAsker = std::function<QCoro::Task<std::optional<std::pair<double, double>>>()>;
  static void setEqualizerAskerForTesting(PairAsker asker);

 signals:
  // After every change of what the page shows.
  void refreshed();

 private:
  struct StepOptions {
    std::optional<QString> layout;
    std::optional<std::int64_t> moveTo;
    std::optional<QString> other;
    std::optional<MsRange> select;
  };

  // The page and its steps.
  QCoro::Task<void> open();
  QCoro::Task<void> showFile(QString path);
  QCoro::Task<bool> runJob(QString label, std::function<QCoro::Task<void>()> job);
  // Starts a job without waiting; the page shows its failure itself.
  static void launch(QCoro::Task<bool> job);
  void step(const QString& label, SoundPieces pieces, StepOptions options = {});
  QCoro::Task<void> stepJob(SoundPieces pieces, StepOptions options);
  QCoro::Task<void> moveInHistory(int by);
  QCoro::Task<void> saveAndClose();
  QCoro::Task<void> saveJob(std::optional<QString>* result);
  QCoro::Task<void> finishUnchanged();
  QCoro::Task<void> finish();
  static QCoro::Task<void> dropWork(QString path, QString folder);
  QString fresh(const QString& kind);
  void forget(const QString& path);
  bool insideWorkingFolder(const QString& path) const;
  void keepDraft();
  QCoro::Task<void> fingerprintEdited();
  void putBack(const AudioEditDraft& draft);
  void closeWith(const QString& answer);
  QString current() const { return index_ >= 0 && index_ < history_.size() ? history_[index_] : QString(); }
  MsRange range() const { return selection_.value_or(MsRange{0, length()}); }
  QString layoutName() const;

  // The preview.
  void pausePreview();
  void stopTicker();
  void tick();
  std::int64_t playEnd() const;
  void applyAll();
  void applyPitch();
  void releaseVoiceAndSource();

  // The tools.
  bool needSelection();
  QCoro::Task<void> copyThen(bool thenDelete);
  QCoro::Task<void> clipJob(MsRange range);
  QCoro::Task<void> cutJob(MsRange range);
  QCoro::Task<void> askThenInsertSilence();
  QCoro::Task<void> askThenAddSound();
  QCoro::Task<void> askThenGain();
  QCoro::Task<void> askThenSpeed();
  QCoro::Task<void> askThenEqualizer();
  QCoro::Task<std::optional<double>> askNumber(int divisions, std::function<QString(double)> label, QString title,
                                               QString prompt, double max, double min, double initial);
  QCoro::Task<std::optional<std::pair<double, double>>> askBassAndTreble();
  void banner(const QString& text);

  // The screen.
  void buildFrame();
  QWidget* buildEditCard();
  QWidget* buildEffectsCard();
  QWidget* buildOutputCard();
  QPushButton* tool(const QString& icon, const QString& label, std::function<void()> action);
  void refresh();

  AudioEngine& engine_;
  const QString path_;
  const SoundEditHooks::Keep keep_;
  std::optional<int> source_;
  std::optional<int> voice_;
  QTimer* ticker_ = nullptr;
  QString folder_;
  QStringList history_;
  int index_ = -1;
  std::optional<QString> firstWork_;
  std::optional<SoundWav> sound_;
  MsRange view_{0, 1};
  std::optional<MsRange> selection_;
  std::int64_t playLine_ = 0;
  bool playing_ = false;
  std::optional<QString> clip_;
  double volume_ = 1;
  double speed_ = 1;
  bool keepPitch_ = true;
  double semitones_ = 0;
  std::optional<QString> busy_;
  bool doneWaits_ = false;  // Done was pressed while a step ran: it follows the step
  std::optional<QString> error_;
  int counter_ = 0;
  // The page's FFmpeg jobs: they end when it closes.
  std::shared_ptr<JobStop> jobs_;
  bool drafted_ = false;  // a draft of this file is stored
  std::optional<DraftSource> edited_;  // the edited file as this visit found it
  bool fingerprinting_ = false;        // its bytes are read (once) for the draft's mark
  bool finished_ = false;              // Done has begun to let the draft go
  std::optional<double> appliedPitch_;

  // Controls.
  QStackedLayout* stack_ = nullptr;
  QWidget* opening_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* openError_ = nullptr;
  QWidget* editor_ = nullptr;
  IconButton* undo_ = nullptr;
  IconButton* redo_ = nullptr;
  QPushButton* done_ = nullptr;
  SoundWaveform* waveform_ = nullptr;
  SoundOverview* overview_ = nullptr;
  IconButton* play_ = nullptr;
  QLabel* timeText_ = nullptr;
  QLabel* selectionText_ = nullptr;
  IconButton* select_ = nullptr;
  QWidget* busyRow_ = nullptr;
  QLabel* busyLabel_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  std::vector<QPushButton*> tools_;
  QPushButton* monoTool_ = nullptr;
  KelvoFoldCard* outputCard_ = nullptr;
  QSlider* volumeSlider_ = nullptr;
  QSlider* speedSlider_ = nullptr;
  QSlider* pitchSlider_ = nullptr;
  Switch* keepPitchSwitch_ = nullptr;
  QLabel* volumeValue_ = nullptr;
  QLabel* speedValue_ = nullptr;
  QLabel* pitchValue_ = nullptr;
  QLabel* keepPitchSubtitle_ = nullptr;
  QLabel* savedLength_ = nullptr;
};

// Pushes the sound editor for `path` and answers when it closes: a new
// ".m4a" in the temporary folder after "Done" with changes (already kept
// and removed when `keep` is given), `path` itself after "Done" without,
// nothing after Back.
QCoro::Task<std::optional<QString>> editAudioRecording(QWidget* context, QString path,
                                                       SoundEditHooks::Keep keep = {});

}  // namespace kelvo
