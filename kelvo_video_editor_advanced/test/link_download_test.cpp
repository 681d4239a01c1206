// The link download against an HTTP server the test runs on the loopback
// address; nothing else is ever contacted.
#include "services/media_edit_io.h"

#include "qt_printers.h"
#include "test_support.h"

#include "app_folders.h"
#include "disk_conditions.h"
#include "services/camera_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using kelvo::testing::run;
using kelvo::testing::waitUntil;

// What the server does for one path: the head it sends (status line and
// headers; none: it never answers), the body, and whether it then closes
// or keeps the connection silent.
struct Route {
  // Each line ends in \r\n, but the blank line that closes the head is left to answer().
  QByteArray head;
  QByteArray body;
  bool hangUp = true;
};

// Without `announce` the length is left out, and the client learns where the body ends only from
// the connection closing.
Route media(const QByteArray& type, const QByteArray& body, bool announce = true) {
  QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\n";
  if (announce) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  head += "Connection: close\r\n";
  return {head, body};
}

// Runs on the test's own thread, so it answers only while the event loop turns, as it does while a
// test waits for a download.
class LoopbackServer {
 public:
  LoopbackServer() {
    // No port is given, so the system picks a free one and url() asks for it.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // One signal can stand for several waiting connections, so they are taken until none is
      // left.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
      }
    });
  }

  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }

  std::map<QByteArray, Route> routes;
  QByteArray userAgent;

 private:
  void answer(QTcpSocket* socket) {
    // A request may arrive in pieces, so the bytes are gathered per socket until the blank line
    // that ends its head.
    QByteArray& request = pending_[socket];
    request += socket->readAll();
    if (!request.contains("\r\n\r\n")) return;
    const QList<QByteArray> lines = request.split('\n');
    // For "GET /clip.mp4 HTTP/1.1" this is "/clip.mp4". A query stays part of it, so a route for
    // "/song.mp3?x=1" has to be entered with the query.
    const QByteArray path = lines.front().split(' ').value(1);
    // Header names may come in either case, so a lower-case copy is compared. The name and its
    // colon take 11 characters, and trimmed() drops the \r that splitting at \n leaves.
    for (const QByteArray& line : lines)
      if (line.toLower().startsWith("user-agent:")) userAgent = line.mid(11).trimmed();
    // Empties the buffer so that a further request on the same socket starts afresh.
    request.clear();
    const auto found = routes.find(path);
    const Route route = found != routes.end() ? found->second : Route{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n", {}};
    if (route.head.isEmpty()) return;  // never answers
    socket->write(route.head + "\r\n" + route.body);
    socket->flush();
    // Qt sends what is still waiting to be written before it closes the socket, so the body is not
    // cut off.
    if (route.hangUp) socket->disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> pending_;
};

// Turns the outcome into text, so a failed comparison shows what happened. Another exception type
// gets a prefix and cannot pass for the expected one, even with the same wording, and a download
// that succeeds gives a text no test expects.
QString failureOf(QCoro::Task<QString> task) {
  try {
    run(std::move(task));
  } catch (const CameraMediaException& error) {
    return error.message();
  } catch (const std::exception& error) {
    return QStringLiteral("other: ") + QString::fromUtf8(error.what());
  }
  return QStringLiteral("(no failure)");
}

// Files left by downloads, found by their name prefix. Tests take the list before and after a
// failure, so files from earlier downloads do not disturb them.
QStringList downloads() {
  return QDir(AppFolders::temporary()).entryList({QStringLiteral("edit_*")}, QDir::Files);
}

// A file that cannot be opened reads as empty, which then fails the comparison with the body.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Larger than the 1000 bytes the size limit test allows.
const QByteArray kBody(3000, 'm');

class LinkDownloadTest : public ::testing::Test {
 protected:
  LoopbackServer server;
};

// The link's extension wins when it is usable, in lower case. The content type decides when the
// name has no extension, as in /video, or one that is not accepted, as in /x.m-4. A name that is
// only a dot and letters has none, a dot in a folder does not count, and the query is ignored.
TEST_F(LinkDownloadTest, StoresTheBodyUnderAnExtensionFromTheLinkOrItsType) {
  struct Case {
    const char* path;
    QByteArray type;
    const char* extension;
  } cases[] = {
      {"/clip.MP4", "video/mp4", "mp4"},
      {"/video", "video/mp4", "mp4"},
      {"/a.jpeg", "image/jpeg", "jpeg"},
      {"/archive.backup", "audio/mpeg", "mp3"},
      {"/.mp3", "application/octet-stream", "bin"},
      {"/x.m-4", "video/mp4", "mp4"},
      {"/song.mp3?x=1", "audio/mpeg", "mp3"},
      {"/dir.v1/clip", "Video/MP4", "mp4"},
  };
  for (const Case& c : cases) {
    server.routes[c.path] = media(c.type, kBody);
    std::vector<std::optional<double>> reports;
    const QString out = run(downloadMedia(server.url(QString::fromUtf8(c.path)),
                                          [&](std::optional<double> fraction) { reports.push_back(fraction); }));
    EXPECT_EQ(QFileInfo(out).suffix(), QString::fromUtf8(c.extension)) << c.path;
    EXPECT_EQ(QFileInfo(out).path(), QDir(AppFolders::temporary()).path());
    EXPECT_EQ(readAll(out), kBody) << c.path;
    ASSERT_FALSE(reports.empty());
    // The length was announced, so progress is a fraction and ends at exactly 1.
    EXPECT_EQ(reports.back(), 1.0);
  }
  // The server keeps the header of the latest request only, so this looks at the last case of the
  // loop.
  EXPECT_EQ(server.userAgent, QByteArray("VedivUzave/1.0"));
}

// With no total to divide by, each report has to be empty instead of an invented fraction. The
// check that there are reports keeps the loop below from passing on an empty list.
TEST_F(LinkDownloadTest, WithoutAnAnnouncedLengthProgressIsUnknown) {
  server.routes["/stream.mp3"] = media("audio/mpeg", kBody, false);
  std::vector<std::optional<double>> reports;
  const QString out =
      run(downloadMedia(server.url(QStringLiteral("/stream.mp3")), [&](auto fraction) { reports.push_back(fraction); }));
  EXPECT_EQ(readAll(out), kBody);
  ASSERT_FALSE(reports.empty());
  for (const auto& fraction : reports) EXPECT_FALSE(fraction);
}

TEST_F(LinkDownloadTest, FollowsAtMostFiveRedirects) {
  server.routes["/clip.mp4"] = media("video/mp4", kBody);
  for (int hop = 1; hop <= 6; ++hop) {
    // Each hop points to the one below and /hop1 to the clip, so /hop5 takes five redirects and
    // /hop6 takes six.
    const QByteArray next = hop == 1 ? QByteArray("/clip.mp4") : "/hop" + QByteArray::number(hop - 1);
    server.routes["/hop" + QByteArray::number(hop)] = {"HTTP/1.1 302 Found\r\nLocation: " + next + "\r\nContent-Length: 0\r\n", {}};
  }
  EXPECT_EQ(readAll(run(downloadMedia(server.url(QStringLiteral("/hop5"))))), kBody);
  // Taken after the successful download, whose file stays in the folder.
  const QStringList before = downloads();
  EXPECT_EQ(failureOf(downloadMedia(server.url(QStringLiteral("/hop6")))),
            QStringLiteral("The link redirected too many times."));
  EXPECT_EQ(downloads(), before);
}

// The content type decides, not the name: text, JSON and XHTML are refused even when the link ends
// in .mp4. Error statuses are reported by their number.
TEST_F(LinkDownloadTest, RefusesWhatIsNotAMediaAnswer) {
  const QString webPage = QStringLiteral(
      "That link is a web page, not a media file. Links to YouTube and other video sites cannot be downloaded "
      "here; paste a direct link to a video or sound file (.mp4, .mp3, .m4a…), or open a file from this device.");
  server.routes["/page"] = media("text/html; charset=utf-8", "<html></html>");
  server.routes["/plain.mp4"] = media("text/plain", "x");
  server.routes["/api.mp4"] = media("application/problem+json", "{}");
  server.routes["/x.mp4"] = media("application/xhtml+xml", "<x/>");
  server.routes["/moved"] = {"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n", {}};
  const QStringList before = downloads();
  struct Case {
    QString link;
    QString message;
  } cases[] = {
      {QStringLiteral("/page"), webPage},
      {QStringLiteral("/plain.mp4"), webPage},
      {QStringLiteral("/api.mp4"), webPage},
      {QStringLiteral("/x.mp4"), webPage},
      {QStringLiteral("/missing.mp4"), QStringLiteral("The link answered 404.")},
      {QStringLiteral("/moved"), QStringLiteral("The link answered 500.")},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(downloadMedia(server.url(c.link))), c.message) << c.link.toStdString();
  // Refused for the scheme or for having none, so these cases need no route on the server.
  const QString http = QStringLiteral("Paste a link that starts with http:// or https://.");
  for (const char* link : {"ftp://127.0.0.1/clip.mp4", "clip.mp4", "file:///etc/passwd"})
    EXPECT_EQ(failureOf(downloadMedia(QUrl(QString::fromUtf8(link)))), http) << link;
  EXPECT_EQ(downloads(), before);
}

TEST_F(LinkDownloadTest, SilenceStallsAndBreaksFailAndDeleteThePart) {
  // An empty head means no answer at all. The other two announce 5000 bytes and send 100; then one
  // goes silent and the other closes the connection.
  server.routes["/silent.mp4"] = {"", "", false};
  server.routes["/stall.mp4"] = {"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 5000\r\n",
                                 QByteArray(100, 's'), false};
  server.routes["/broken.mp4"] = {"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 5000\r\n",
                                  QByteArray(100, 'b'), true};
  const QStringList before = downloads();
  // Short waits for both the answer and the rest of the body, so the two silent cases end quickly.
  const DownloadLimits quick{.answerWait = 300ms, .stallWait = 300ms};
  struct Case {
    QString link;
    QString message;
  } cases[] = {
      {QStringLiteral("/silent.mp4"), QStringLiteral("The link did not answer.")},
      {QStringLiteral("/stall.mp4"), QStringLiteral("The link did not answer.")},
      {QStringLiteral("/broken.mp4"), QStringLiteral("Could not reach that link.")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failureOf(downloadMedia(server.url(c.link), {}, {}, quick)), c.message) << c.link.toStdString();
  EXPECT_EQ(downloads(), before);

  // Listening and closing again yields a port that was free a moment ago, so the connection should
  // be refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  EXPECT_EQ(failureOf(downloadMedia(QUrl(QStringLiteral("http://127.0.0.1:%1/a.mp4").arg(port)))),
            QStringLiteral("Could not reach that link."));
}

// Both bodies hold 3000 bytes against a limit of 1000. The first can be refused from its announced
// length; the second shows its size only as the bytes arrive.
TEST_F(LinkDownloadTest, TheSizeLimitHoldsWithOrWithoutALength) {
  server.routes["/big.mp4"] = media("video/mp4", kBody);
  server.routes["/endless.mp4"] = media("video/mp4", kBody, false);
  const QStringList before = downloads();
  const DownloadLimits small{.maxBytes = 1000};
  for (const char* link : {"/big.mp4", "/endless.mp4"})
    EXPECT_EQ(failureOf(downloadMedia(server.url(QString::fromUtf8(link)), {}, {}, small)),
              QStringLiteral("That file is too large to download."))
        << link;
  EXPECT_EQ(downloads(), before);
}

// A download that fills the disk says so and keeps nothing of itself.
TEST_F(LinkDownloadTest, ADownloadThatFillsTheDiskSaysSoAndKeepsNothing) {
  // 1 MiB cannot fit on the 64 KiB disk used below, whether or not its length is announced.
  const QByteArray body(1024 * 1024, 'm');
  server.routes["/big.mp4"] = media("video/mp4", body);
  server.routes["/endless.mp4"] = media("video/mp4", body, false);
  testing::SmallDisk disk(AppFolders::temporary(), 64 * 1024);
  // Mounting may not be possible on the machine running the tests, and then the case is skipped,
  // not failed.
  if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
  for (const char* link : {"/big.mp4", "/endless.mp4"}) {
    EXPECT_EQ(failureOf(downloadMedia(server.url(QString::fromUtf8(link)))), QString::fromLatin1(kDiskFullSentence))
        << link;
    // Looks at all files in the folder, not just those with the download prefix, so a leftover
    // under another name would show as well.
    EXPECT_EQ(QDir(AppFolders::temporary()).entryList(QDir::Files), QStringList()) << link;
  }
}

TEST_F(LinkDownloadTest, StopEndsADownloadMidBody) {
  server.routes["/stall.mp4"] = {"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 5000\r\n",
                                 QByteArray(100, 's'), false};
  const QStringList before = downloads();
  auto control = std::make_shared<MediaDownload>();
  bool started = false;
  // The task starts when it is called, before anything awaits it, so the test can watch for its
  // first report and stop it in between.
  auto fetching = downloadMedia(server.url(QStringLiteral("/stall.mp4")), [&](auto) { started = true; }, control);
  ASSERT_TRUE(waitUntil([&] { return started; }));
  // Exactly one file more: the part being written already carries the download prefix and is seen
  // by downloads().
  EXPECT_EQ(downloads().size(), before.size() + 1);
  // The server would stay silent with 4900 bytes still owed, so it is the cancel that ends the
  // wait. The failure comes out when the task is awaited below.
  control->cancel();
  EXPECT_EQ(failureOf(std::move(fetching)), QStringLiteral("Stopped."));
  EXPECT_EQ(downloads(), before);
}

}  // namespace
}  // namespace kelvo
