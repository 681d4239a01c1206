// The sound editor's tools: the edits of the "Edit" card and the effects of
// the "Effects" card, the clip, and the dialogs that ask for a number.
#include "ui/audio_edit_page.h"

#include "services/audio_edit_texts.h"
#include "ui/sound_edit_dialogs.h"

#include "background.h"
#include "engine_binding.h"
#include "kelvo/file_dialogs/file_dialogs_service.h"
#include "messages/notification_bar.h"
#include "services/ffmpeg_media_io.h"

#include <QFile>

#include <cmath>

namespace kelvo {
namespace {

// The function-local static starts empty, and askNumber tests it on each question, so the real
// slider dialog appears unless a test has put a function here. The reference returned lets the
// setter below replace it in place.
AudioEditPage::NumberAsker& numberAsker() {
  static AudioEditPage::NumberAsker asker;
  return asker;
}

AudioEditPage::PairAsker& equalizerAsker() {
  static AudioEditPage::PairAsker asker;
  return asker;
}


QString partName(bool selected) { return selected ? QStringLiteral("the selection") : QStringLiteral("the whole sound"); }

}  // namespace

// The asker is shared by the whole process, not held per page, so one set by a test stays in force
// for later pages until another replaces it.
void AudioEditPage::setNumberAskerForTesting(NumberAsker asker) { numberAsker() = std::move(asker); }
void AudioEditPage::setEqualizerAskerForTesting(PairAsker asker) { equalizerAsker() = std::move(asker); }

void AudioEditPage::banner(const QString& text) { NotificationBar::show(this, text); }

// Returns false after telling the user what to do, so a caller only has to return. Callers test
// busy_ and sound_ first, which keeps the hint from showing when the tool could not run anyway.
bool AudioEditPage::needSelection() {
  if (selection_) return true;
  banner(QStringLiteral("Select part of the sound first: drag across the waveform."));
  return false;
}

// Renders the range of the current sound into a fresh file and makes that file the clip. The
// working sound itself is left alone, so copying adds no edit step.
QCoro::Task<void> AudioEditPage::clipJob(MsRange range) {
  QPointer<AudioEditPage> shown = this;
  const QString made = fresh(QStringLiteral("clip"));
  auto running = runAudioGraph({current()}, soundGraph(SoundSteps::keep(range.first, range.second), layoutName(), length()), made,
                               jobs_);
  co_await std::move(running);
  // The page may have been destroyed during the wait, so no member may be touched before this
  // test.
  if (!shown) co_return;
  const std::optional<QString> old = clip_;
  clip_ = made;
  // The replaced clip's file is deleted only if no history entry still refers to it and it lies in
  // the working folder. A pasted clip can thus outlive its replacement, and files from elsewhere
  // are never removed.
  if (old && !history_.contains(*old) && insideWorkingFolder(*old)) QFile::remove(*old);
  keepDraft();
}

// Cut is one step made of two jobs, the clip and the cut itself: it runs
// as one job, so the busy state, and a Done pressed meanwhile, last until
// both have ended.
QCoro::Task<void> AudioEditPage::cutJob(MsRange range) {
  QPointer<AudioEditPage> shown = this;
  auto copying = clipJob(range);
  // The clip has to be finished first, because it is read from current(), and the cut that follows
  // takes the same range out of the sound.
  co_await std::move(copying);
  if (!shown) co_return;
  auto cutting = stepJob(SoundSteps::remove(range.first, range.second), {.moveTo = range.first});
  co_await std::move(cutting);
}

QCoro::Task<void> AudioEditPage::copyThen(bool thenDelete) {
  QPointer<AudioEditPage> shown = this;
  // The selection is copied before the first wait, so the job keeps its range even if selection_
  // changes meanwhile. The caller must already have made sure that there is one.
  const MsRange s = *selection_;
  if (thenDelete) {
    auto cutting = runJob(QStringLiteral("Cutting\u2026"), [this, s] { return cutJob(s); });
    co_await std::move(cutting);
    co_return;
  }
  auto copying = runJob(QStringLiteral("Copying\u2026"), [this, s] { return clipJob(s); });
  const bool ok = co_await std::move(copying);
  // The message appears only when runJob reports success and the page still exists.
  if (ok && shown) banner(QStringLiteral("Copied. Paste puts it at the play line."));
}

void AudioEditPage::copySelection(bool thenDelete) {
  if (busy_ || !sound_) return;
  if (!needSelection()) return;
  startLogged(copyThen(thenDelete), "sound editor");
}

void AudioEditPage::paste() {
  if (busy_ || !sound_) return;
  if (!clip_) {
    banner(QStringLiteral("Nothing copied yet: Copy or Cut first."));
    return;
  }
  insert(QStringLiteral("Pasting\u2026"), *clip_);
}

// Shared by Paste and Add a sound. With a selection, its two ends are passed on; without one, both
// ends are the play line. A selection of 1000 to 3000 ms gives paste(1000, 3000), while a play
// line at 5000 gives paste(5000, 5000), an empty range. The play line then goes to the start of
// what was put in.
void AudioEditPage::insert(const QString& label, const QString& path) {
  const std::int64_t a = selection_ ? selection_->first : playLine_;
  const std::int64_t b = selection_ ? selection_->second : playLine_;
  step(label, SoundSteps::paste(a, b), {.moveTo = a, .other = path});
}

void AudioEditPage::deleteSelection() {
  if (busy_ || !sound_ || !needSelection()) return;
  const MsRange s = *selection_;
  step(QStringLiteral("Deleting\u2026"), SoundSteps::remove(s.first, s.second), {.moveTo = s.first});
}

void AudioEditPage::keepSelection() {
  if (busy_ || !sound_ || !needSelection()) return;
  const MsRange s = *selection_;
  // The kept part becomes the whole sound and begins at 0, so the old play line position would no
  // longer fit.
  step(QStringLiteral("Trimming\u2026"), SoundSteps::keep(s.first, s.second), {.moveTo = 0});
}

void AudioEditPage::silenceSelection() {
  if (busy_ || !sound_ || !needSelection()) return;
  const MsRange s = *selection_;
  // Silencing leaves the length as it was, so the same range can stay selected for a further edit.
  step(QStringLiteral("Silencing\u2026"), SoundSteps::silence(s.first, s.second), {.select = s});
}

// Common end of the gain, speed and equalizer tools. It repeats the busy and sound tests because
// those tools get here only after a dialog, when the state may have changed since the click.
void AudioEditPage::effect(const QString& label, const QString& filter) {
  if (busy_ || !sound_) return;
  const MsRange r = range();
  step(label, SoundSteps::effect(r.first, r.second, filter), {.select = selection_});
}

void AudioEditPage::fade(bool fadeIn) {
  if (busy_ || !sound_) return;
  // Without a selection the fade covers the first or last 2000 ms, or the whole sound if that is
  // shorter. For 5000 ms, fading out takes 3000 to 5000; for 1500 ms, the lower bound of 0 stops
  // the start from becoming -500.
  MsRange s = selection_.value_or(fadeIn ? MsRange{0, std::min<std::int64_t>(length(), 2000)}
                                         : MsRange{std::max<std::int64_t>(length() - 2000, 0), length()});
  const QString filter = fadeIn ? SoundEffects::fadeIn(s.second - s.first) : SoundEffects::fadeOut(s.second - s.first);
  // The step is given selection_ and not the range worked out above, so a default fade does not
  // leave a selection the user never made.
  step(fadeIn ? QStringLiteral("Fading in\u2026") : QStringLiteral("Fading out\u2026"),
       SoundSteps::effect(s.first, s.second, filter), {.select = selection_});
}

void AudioEditPage::mono() {
  if (busy_ || !sound_) return;
  // The filter below reads a second channel, c1, which a mono sound does not have.
  if (sound_->channels <= 1) {
    banner(QStringLiteral("It is already one channel (mono)."));
    return;
  }
  // Each channel counts half, so two channels at full level average to full level instead of
  // adding up to twice that and clipping. The layout is handed over as well, because this step
  // changes it.
  step(QStringLiteral("Making it mono\u2026"), {PartOf{0, {}, QStringLiteral("pan=mono|c0=0.5*c0+0.5*c1")}},
       {.layout = QStringLiteral("mono"), .select = selection_});
}

QCoro::Task<std::optional<double>> AudioEditPage::askNumber(int divisions, std::function<QString(double)> label,
                                                            QString title, QString prompt, double max, double min,
                                                            double initial) {
  // A test's asker receives just the title and the initial value. The slider's range and steps are
  // not applied to its answer, so callers must cope with any number.
  if (numberAsker()) {
    auto asking = numberAsker()(title, initial);
    std::optional<double> answer = co_await std::move(asking);
    co_return answer;
  }
  auto asking = askSliderNumber(this, {.divisions = divisions,
                                       .label = std::move(label),
                                       .title = std::move(title),
                                       .prompt = std::move(prompt),
                                       .max = max,
                                       .min = min,
                                       .initial = initial});
  std::optional<double> answer = co_await std::move(asking);
  co_return answer;
}

QCoro::Task<std::optional<std::pair<double, double>>> AudioEditPage::askBassAndTreble() {
  if (equalizerAsker()) {
    auto asking = equalizerAsker()();
    std::optional<std::pair<double, double>> answer = co_await std::move(asking);
    co_return answer;
  }
  auto asking = askBassTreble(this);
  std::optional<std::pair<double, double>> answer = co_await std::move(asking);
  co_return answer;
}

QCoro::Task<void> AudioEditPage::askThenInsertSilence() {
  QPointer<AudioEditPage> shown = this;
  // 19 steps from 0.5 to 10 make each one (10 - 0.5) / 19 = 0.5 s.
  auto asking = askNumber(
      19, [](double v) { return QString::number(v, 'f', 1) + QStringLiteral(" s"); }, QStringLiteral("Put in silence"),
      QStringLiteral("Seconds of silence at the play line"), 10, 0.5, 1);
  const std::optional<double> v = co_await std::move(asking);
  if (!v || !shown) co_return;
  const std::int64_t ms = std::llround(*v * 1000);
  // The play line is read after the answer, so the silence goes where the line is now and not
  // where it was when the dialog opened. With the line at 4000 and an answer of 1.5 s, 4000 to
  // 5500 ends up selected.
  const std::int64_t p = playLine_;
  step(QStringLiteral("Putting in silence\u2026"), SoundSteps::insertSilence(p, ms), {.select = MsRange{p, p + ms}});
}

void AudioEditPage::insertSilence() {
  if (busy_ || !sound_) return;
  startLogged(askThenInsertSilence(), "sound editor");
}

QCoro::Task<void> AudioEditPage::askThenAddSound() {
  QPointer<AudioEditPage> shown = this;
  FileDialogs* dialogs = service<FileDialogs>();
  // Without a file dialog service the tool ends quietly, with no message.
  if (!dialogs) co_return;
  auto asking = dialogs->openLocation(QStringLiteral("Add a sound"),
                                      {QStringLiteral("Sounds (*.m4a *.mp3 *.aac *.wav *.ogg *.opus *.flac *.mp4)")});
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || !shown) co_return;
  insert(QStringLiteral("Adding the sound\u2026"), *chosen);
}

void AudioEditPage::addSound() {
  if (busy_ || !sound_) return;
  startLogged(askThenAddSound(), "sound editor");
}

QCoro::Task<void> AudioEditPage::askThenGain() {
  QPointer<AudioEditPage> shown = this;
  // 40 steps from -20 to 20 give whole decibels, starting at 6.
  auto asking = askNumber(40, soundDbLabel, QStringLiteral("Louder or quieter"),
                          QStringLiteral("Change ") + partName(selection_.has_value()) + QStringLiteral(" by"), 20, -20, 6);
  const std::optional<double> v = co_await std::move(asking);
  if (!v || !shown) co_return;
  const auto g = int(std::lround(*v));
  // An answer that rounds to 0 dB, such as 0.4, would change nothing, so no step is made. This
  // also means the sign test below has a real direction to name.
  if (g == 0) co_return;
  effect(*v > 0 ? QStringLiteral("Making it louder\u2026") : QStringLiteral("Making it quieter\u2026"), SoundEffects::gain(g));
}

void AudioEditPage::gain() {
  if (busy_ || !sound_) return;
  startLogged(askThenGain(), "sound editor");
}

QCoro::Task<void> AudioEditPage::askThenSpeed() {
  QPointer<AudioEditPage> shown = this;
  // 30 steps from 0.5 to 2 are 0.05 each, so the initial 1.25 is step 15.
  auto asking = askNumber(
      30, [](double v) { return QString::number(v, 'f', 2) + QChar(0x00D7); }, QStringLiteral("Speed"),
      QStringLiteral("Play ") + partName(selection_.has_value()) + QStringLiteral(" at, the pitch kept"), 2, 0.5, 1.25);
  const std::optional<double> v = co_await std::move(asking);
  // The slider's value is computed in floating point, so normal speed is matched with a tolerance.
  // At 0.01 it is well below one step, and 0.95 and 1.05 still count as changes.
  if (!v || !shown || std::abs(*v - 1) < 0.01) co_return;
  effect(QStringLiteral("Changing the speed\u2026"), SoundEffects::speed(*v));
}

void AudioEditPage::speedOf() {
  if (busy_ || !sound_) return;
  startLogged(askThenSpeed(), "sound editor");
}

QCoro::Task<void> AudioEditPage::askThenEqualizer() {
  QPointer<AudioEditPage> shown = this;
  auto asking = askBassAndTreble();
  const std::optional<std::pair<double, double>> answer = co_await std::move(asking);
  if (!answer || !shown) co_return;
  const auto bass = int(std::lround(answer->first)), treble = int(std::lround(answer->second));
  // Only when both round to 0 is there nothing to do; a change to one of them alone still makes a
  // step.
  if (bass == 0 && treble == 0) co_return;
  effect(QStringLiteral("Changing bass and treble\u2026"), SoundEffects::equalizer(bass, treble));
}

void AudioEditPage::equalizer() {
  if (busy_ || !sound_) return;
  startLogged(askThenEqualizer(), "sound editor");
}

}  // namespace kelvo
