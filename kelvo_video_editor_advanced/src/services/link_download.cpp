// The download of a pasted link: one GET over Qt Network, answered by a
// fetch object that watches the reply, writes its body piece by piece into
// a fresh file of the temporary folder and settles once. A wait that runs
// out, a body that stalls, a body over the size limit, Stop and every
// failure delete what was written.
#include "services/media_edit_io.h"

#include "services/camera_media.h"

#include "disk_room.h"

#include <QFile>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <stdexcept>

namespace kelvo {

namespace {

const QByteArray kUserAgent = QByteArrayLiteral("VedivUzave/1.0");

// Failures turn up inside Qt slots, where a throw would not reach the caller. They are carried as
// exception pointers instead, until downloadMedia rethrows them in the awaiting coroutine.
std::exception_ptr failure(const QString& message) {
  return std::make_exception_ptr(CameraMediaException(message));
}

std::exception_ptr noAnswer() { return failure(QStringLiteral("The link did not answer.")); }

std::exception_ptr unreachable() { return failure(QStringLiteral("Could not reach that link.")); }

std::exception_ptr tooLarge() { return failure(QStringLiteral("That file is too large to download.")); }

// A download that could not be written: the disk-full sentence when the
// disk had no room left for it.
std::exception_ptr notSaved(const QFile& file) {
  if (diskNearlyFull(file.fileName())) return failure(QString::fromLatin1(kDiskFullSentence));
  return failure(QStringLiteral("Could not save the download."));
}

// Sorts Qt's error codes into sentences for the user. Codes not listed become a std::runtime_error
// with Qt's own text, so a caller that handles only CameraMediaException does not cover them.
std::exception_ptr networkFailure(const QNetworkReply& reply) {
  switch (reply.error()) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      return noAnswer();
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
      return unreachable();
    case QNetworkReply::TooManyRedirectsError:
      return failure(QStringLiteral("The link redirected too many times."));
    default:
      return std::make_exception_ptr(std::runtime_error(reply.errorString().toStdString()));
  }
}

}  // namespace

namespace media_edit_internal {

// Matches in lower case only, so the caller lowers the header first. "application/xhtml+xml"
// counts through "html" and "application/json" through "json", although neither starts with
// "text/".
bool isWebPageType(const QString& contentType) {
  return contentType.startsWith(QStringLiteral("text/")) || contentType.contains(QStringLiteral("html")) ||
         contentType.contains(QStringLiteral("json"));
}

// Prefers the extension in the link and falls back on the content type. "/a/Clip.MP4" gives "mp4";
// "/a/clip.download" has a tail of eight characters, so a type of "video/webm" makes it "mp4", and
// an unknown type "bin".
QString downloadExtension(const QUrl& link, const QString& contentType) {
  const QString path = link.path();
  const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
  // A dot at position 0, as in ".mp4", starts a name without a stem and is not taken as an
  // extension.
  if (dot >= 1) {
    const QString tail = segment.mid(dot + 1);
    const bool plain = std::all_of(tail.begin(), tail.end(), [](QChar c) {
      return c.unicode() < 128 && c.isLetterOrNumber();
    });
    if (!tail.isEmpty() && tail.size() <= 4 && plain) return tail.toLower();
  }
  if (contentType.contains(QStringLiteral("audio"))) return QStringLiteral("mp3");
  if (contentType.contains(QStringLiteral("video"))) return QStringLiteral("mp4");
  return QStringLiteral("bin");
}

}  // namespace media_edit_internal

// Holds either the path of the finished file or the error, never both.
struct FetchOutcome {
  QString path;
  std::exception_ptr error;
};

// Runs one download from its constructor to a single settle(). The reply's signals lead to
// checkAnswer, takeBody and finished; a failure on the way is kept in error_ and the reply
// aborted, so that finished() comes round and settles. Between those two moments error_ is set
// while settled_ is still false, and the handlers must cope with that state.
class LinkFetch final : public QObject {
 public:
  LinkFetch(const QUrl& link, DownloadProgress onProgress, std::shared_ptr<MediaDownload> control,
            DownloadLimits limits)
      : link_(link), onProgress_(std::move(onProgress)), control_(std::move(control)), limits_(limits) {
    promise_.start();
    manager_ = new QNetworkAccessManager(this);
    // Follows redirects but refuses one from https down to http.
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(link);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // One timer serves both waits: answerWait until the headers are accepted, then stallWait,
    // started afresh with each piece of the body.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { fail(noAnswer()); });
    timer_.start(limits_.answerWait);
    reply_ = manager_->get(request);
    // Lets MediaDownload::cancel() abort this reply; settle() takes the pointer back.
    control_->reply_ = reply_;
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { checkAnswer(); });
    connect(reply_, &QNetworkReply::readyRead, this, [this] { takeBody(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { finished(); });
  }

  QFuture<FetchOutcome> future() { return promise_.future(); }

 private:
  // Looks at the answer once its final status is known: a redirect is
  // followed by Qt Network unless it is the reply's last word.
  void checkAnswer(bool last = false) {
    if (answered_ || settled_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    const int code = status.toInt();
    // Qt Network is still following this redirect, so its status is not the final one. Only
    // finished() passes last as true, and then a 3xx counts as the answer and fails below.
    if (code >= 300 && code < 400 && !last) return;
    answered_ = true;
    if (code != 200) return fail(failure(QStringLiteral("The link answered %1.").arg(code)));
    const QString type = QString::fromLatin1(reply_->rawHeader(QByteArrayLiteral("content-type"))).toLower();
    if (media_edit_internal::isWebPageType(type))
      return fail(failure(QStringLiteral(
          "That link is a web page, not a media file. Links to YouTube and other video sites cannot be downloaded "
          "here; paste a direct link to a video or sound file (.mp4, .mp3, .m4a…), or open a file from this "
          "device.")));
    bool known = false;
    // Content-Length is optional, and 0 stands for unknown. A known length over the limit is
    // refused before a file is created; takeBody counts the bytes for the other cases.
    announced_ = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known) announced_ = 0;
    if (announced_ > limits_.maxBytes) return fail(tooLarge());
    file_.setFileName(media_edit_internal::fresh(media_edit_internal::downloadExtension(link_, type)));
    if (!file_.open(QIODevice::WriteOnly)) return fail(notSaved(file_));
    timer_.start(limits_.stallWait);
  }

  void takeBody() {
    checkAnswer();
    // The abort in fail() is queued, so more pieces can arrive after an error; they are dropped
    // here.
    if (!answered_ || settled_ || error_ || !file_.isOpen()) return;
    const QByteArray piece = reply_->readAll();
    if (piece.isEmpty()) return;
    received_ += piece.size();
    // Checked before the write, so the piece that crosses the limit never reaches the disk. A body
    // of exactly maxBytes passes.
    if (received_ > limits_.maxBytes) return fail(tooLarge());
    if (file_.write(piece) != piece.size()) return fail(notSaved(file_));
    timer_.start(limits_.stallWait);
    // With 3 of 12 million bytes received this reports 0.25. The cap holds it at 1.0 if more
    // arrives than was announced, and without a length it reports nullopt.
    if (onProgress_)
      onProgress_(announced_ >= 1 ? std::optional<double>(std::min(1.0, double(received_) / double(announced_)))
                                  : std::nullopt);
  }

  void finished() {
    if (settled_) return;
    // Takes in what is left once the reply has ended, including an answer not yet looked at. A
    // failure in here settles at once because the reply is finished; the checks below then pass
    // over it, as error_ is set, and the last settle() does nothing.
    if (!error_ && !control_->stopped() && reply_->error() == QNetworkReply::NoError) {
      checkAnswer(true);
      takeBody();
    }
    // Comes before the network error, because an aborted reply also reports an error of its own
    // and would hide the "Stopped." sentence.
    if (!error_ && control_->stopped()) error_ = failure(QStringLiteral("Stopped."));
    if (!error_ && reply_->error() != QNetworkReply::NoError) error_ = networkFailure(*reply_);
    if (!error_ && !file_.isOpen()) error_ = unreachable();
    // QFile buffers its writes, so a full disk may show only at this flush.
    if (!error_ && !file_.flush()) error_ = notSaved(file_);
    settle();
  }

  // Records the first failure and ends the reply, which then finishes.
  void fail(std::exception_ptr error) {
    if (settled_) return;
    if (!error_) error_ = std::move(error);
    // A finished reply sends no further finished signal, so nothing else would settle the fetch.
    if (reply_->isFinished()) return settle();
    // Ended from the event loop: Qt Network does not take an abort from
    // inside its own signals well.
    QMetaObject::invokeMethod(
        this, [this] { if (!settled_ && !reply_->isFinished()) reply_->abort(); }, Qt::QueuedConnection);
  }

  void settle() {
    if (settled_) return;
    settled_ = true;
    timer_.stop();
    // From here on a late cancel() finds no reply to abort.
    control_->reply_ = nullptr;
    const QString path = file_.fileName();
    // Closed before the removal, since Windows does not delete a file that is still open.
    file_.close();
    FetchOutcome outcome;
    if (error_) {
      if (!path.isEmpty()) QFile::remove(path);
      outcome.error = error_;
    } else {
      outcome.path = path;
    }
    promise_.addResult(std::move(outcome));
    promise_.finish();
  }

  QUrl link_;
  DownloadProgress onProgress_;
  std::shared_ptr<MediaDownload> control_;
  DownloadLimits limits_;
  QPromise<FetchOutcome> promise_;
  QNetworkAccessManager* manager_ = nullptr;
  QNetworkReply* reply_ = nullptr;
  QTimer timer_;
  QFile file_;
  std::int64_t announced_ = 0;
  std::int64_t received_ = 0;
  bool answered_ = false;
  bool settled_ = false;
  // The first failure wins; the error that the abort itself causes does not replace it.
  std::exception_ptr error_;
};

void MediaDownload::cancel() {
  // Set before the abort, because abort() makes the reply emit finished, and finished() asks
  // whether the download was stopped.
  stopped_ = true;
  if (reply_ != nullptr) reply_->abort();
}

// Takes its arguments by value so that they live on in the coroutine across the co_await. Refusals
// and download errors alike reach the awaiting caller as exceptions.
QCoro::Task<QString> downloadMedia(QUrl link, DownloadProgress onProgress, std::shared_ptr<MediaDownload> control,
                                   DownloadLimits limits) {
  const QString scheme = link.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
    throw CameraMediaException(QStringLiteral("Paste a link that starts with http:// or https://."));
  // LinkFetch uses the control without a null check, so a caller that passes none gets a private
  // one.
  if (!control) control = std::make_shared<MediaDownload>();
  if (control->stopped()) throw CameraMediaException(QStringLiteral("Stopped."));
  auto* fetch = new LinkFetch(link, std::move(onProgress), control, limits);
  QFuture<FetchOutcome> settled = fetch->future();
  const FetchOutcome outcome = co_await settled;
  // The fetch owns the manager and the manager owns the reply, so this frees all three once the
  // event loop runs.
  fetch->deleteLater();
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return outcome.path;
}

}  // namespace kelvo
