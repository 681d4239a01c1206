/*
 * Sets up the playback services and a window for each test, opens the editor as a route and
 * catches its answer in a shared record. openEditor starts a coroutine that waits for the route to
 * close, while the test goes on to drive the page it returns. waitOpen must succeed before a test
 * relies on the opened video. The picture helpers and the scripted transcriber stand apart from
 * that path.
 */
#include "edit_fixture.h"

#include "engine_binding.h"
#include "navigator.h"

#include <QProcess>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <cmath>

namespace kelvo {
VideoPlaybackService* makeVideoPlaybackServiceForTesting();
AudioPlaybackService* makeAudioPlaybackServiceForTesting();
}  // namespace kelvo

namespace kelvo::testing {
namespace {

// A template because Editing is a private type of EditTest, which can't be named here. The path
// and the shared pointer are taken by value, so the coroutine's frame owns them while it is
// suspended.
template <typename Editing>
QCoro::Task<void> collect(Navigator* navigator, QString path, std::shared_ptr<Editing> editing) {
  auto pushing = navigator->pushFor<QString>(std::make_unique<PageRoute>([path] { return new VideoEditPage(path); }));
  editing->answer = co_await std::move(pushing);
  editing->closed = true;
}

}  // namespace

EditTest::EditTest()
    : videos_(makeVideoPlaybackServiceForTesting()), sounds_(makeAudioPlaybackServiceForTesting()) {
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, videos_.get());
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, sounds_.get());
  window = std::make_unique<KitWindow>(nullptr, QSize(900, 1000));
}

EditTest::~EditTest() {
  // The window goes first, while the services its pages may use are still registered. The members
  // videos_ and sounds_ are destroyed only after this body, when the binding no longer points to
  // them.
  window.reset();
  SoundEditHooks::chunkedTranscriber.reset();
  EngineBinding::setServiceForTesting(VideoPlaybackService::kRegistrarName, nullptr);
  EngineBinding::setServiceForTesting(AudioPlaybackService::kRegistrarName, nullptr);
}

VideoEditPage& EditTest::openEditor(const QString& path) {
  // A fresh record for each opening, so an earlier route that closes late can't mark this one
  // closed.
  editing_ = std::make_shared<Editing>();
  (void)collect(window->navigator, path, editing_);
  auto* page = qobject_cast<VideoEditPage*>(window->top());
  EXPECT_TRUE(page);
  return *page;
}

bool EditTest::waitOpen(VideoEditPage& page) { return waitUntil([&] { return page.settled(); }, std::chrono::seconds(30)); }

QImage EditTest::frameAt(const QString& video, double seconds) {
  const QString out = scratch.file(QStringLiteral("frame-%1.png").arg(std::lround(seconds * 1000)));
  QProcess process;
  process.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                           QStringLiteral("-y"), QStringLiteral("-ss"), QString::number(seconds, 'f', 3),
                                           QStringLiteral("-i"), video, QStringLiteral("-frames:v"), QStringLiteral("1"),
                                           out});
  process.waitForFinished(60'000);
  return QImage(out);
}

double pictureDifference(const QImage& a, const QImage& b) {
  // A missing frame counts as the greatest difference, so it can't pass for a match.
  if (a.isNull() || b.isNull()) return 255;
  const QImage x = a.convertToFormat(QImage::Format_RGB32).scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double total = 0;
  for (int row = 0; row < 48; ++row)
    for (int column = 0; column < 48; ++column) {
      const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
      total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return total / (48.0 * 48.0 * 3.0);
}

QCoro::Task<std::optional<QString>> ScriptedTranscriber::problem() { co_return problemText; }

QCoro::Task<std::vector<TimedWords>> ScriptedTranscriber::transcribeTimed(QString, std::function<void(int)> onProgress) {
  ++runs;
  for (const int step : steps) onProgress(step);
  // The local copy keeps the flag alive even if the test replaces release meanwhile. The timer
  // yields to the event loop every 10 ms, which lets the test run and set the flag.
  if (release) {
    const std::shared_ptr<bool> wait = release;
    while (!*wait) {
      QTimer tick;
      tick.setSingleShot(true);
      tick.start(10);
      co_await tick;
    }
  }
  // Thrown after the progress steps and the wait, so a failing run also counts in runs.
  if (failure) throw std::runtime_error(failure->toStdString());
  co_return words;
}

}  // namespace kelvo::testing
