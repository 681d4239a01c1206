/*
 * Launches the program under test in a throwaway home on a given X display, and helps tests
 * prepare that home, wait for results and read back what the program stored. A Program builds the
 * environment and starts the process in its constructor, so files the program must find at startup
 * have to be written by the prepare callback, for instance with storeRollForHome. storedRoll reads
 * that same preferences format back, and waitForOneReplacedItem polls it while the program runs.
 * The readers give an empty result for a file they cannot open.
 */
#include "program.h"

#include "test_support.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace kelvo::testing {

Program::Program(XSession& x, const QString& executable, const QStringList& arguments, const QString& bus,
                 const std::function<void(const QString& home)>& prepare, const QStringList& environment) {
  if (prepare) prepare(home_.path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", x.display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("HOME", home_.path());
  env.insert("XDG_DATA_HOME", home_.path() + "/.local/share");
  env.insert("XDG_CONFIG_HOME", home_.path() + "/.config");
  // The same file that probeReport() names.
  env.insert("KELVO_PROBE_OUT", home_.filePath("probe.json"));
  // The program's temporary folder lies beside the user's files, not around
  // them, as on a desktop (where nothing may be saved into it).
  QDir().mkpath(home_.path() + "/tmp");
  env.insert("TMPDIR", home_.path() + "/tmp");
  env.remove("DBUS_SESSION_BUS_ADDRESS");  // no desktop settings: the light title bar
  if (!bus.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
  env.remove("WAYLAND_DISPLAY");
  // Applied last, so a test's setting wins over those above. Only the first '=' splits:
  // "ASAN_OPTIONS=a=1" sets ASAN_OPTIONS to "a=1", and "XDG_RUNTIME_DIR=" sets an empty value.
  for (const QString& setting : environment) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
  process_.setProcessEnvironment(env);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(executable, arguments);
}

// Waits after the kill because home_ is deleted once this body ends, and a process still running
// could be writing into it.
Program::~Program() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished();
  }
}

// A time-out leaves the program running; the destructor ends it.
int Program::exitCode(int timeoutMs) {
  if (!process_.waitForFinished(timeoutMs)) return -1;
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

std::optional<xcb_window_t> waitForWindow(XSession& x, int timeoutMs) {
  std::optional<xcb_window_t> window;
  waitUntil([&] { return (window = x.mappedWindow(kTitle)).has_value(); }, std::chrono::milliseconds(timeoutMs));
  return window;
}

StartMarks readStartMarks(const QString& path) {
  StartMarks marks;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return marks;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    const qsizetype space = line.lastIndexOf(' ');
    // Splitting at the last space lets a name contain spaces: "first frame 12.5" gives "first
    // frame" and 12.5. Lines without a space are skipped.
    if (space > 0) marks.emplace_back(QString::fromUtf8(line.left(space)), line.mid(space + 1).toDouble());
  }
  return marks;
}

nlohmann::json storedRoll(const QString& preferences) {
  QFile file(preferences);
  if (!file.open(QIODevice::ReadOnly)) return nlohmann::json::array();
  // The roll is JSON text held as a string inside the JSON store, hence two parses. With
  // exceptions off, malformed text gives a discarded value that fails the type checks, so a
  // half-written file reads as an empty list.
  const auto store = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  const auto found = store.is_object() ? store.find("camera.roll") : store.end();
  if (found == store.end() || !found->is_string()) return nlohmann::json::array();
  auto roll = nlohmann::json::parse(found->get<std::string>(), nullptr, false);
  return roll.is_array() ? roll : nlohmann::json::array();
}

bool waitForOneReplacedItem(const QString& preferences, const QString& original, nlohmann::json& roll,
                            std::chrono::milliseconds timeout) {
  return waitUntil(
      [&] {
        roll = storedRoll(preferences);
        // The size is checked first, so an empty roll is never indexed.
        return roll.size() == 1 && roll[0].value("path", "") != original.toStdString();
      },
      timeout);
}

nlohmann::json rollItem(const QString& path, const char* kind, const char* mime, const char* takenAt) {
  return {{"path", path.toStdString()},
          {"name", QFileInfo(path).fileName().toStdString()},
          {"mime", mime},
          {"kind", kind},
          {"takenAt", takenAt}};
}

bool storeRollForHome(const QString& home, const nlohmann::json& roll, const nlohmann::json& more) {
  const QString support = home + QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
  QDir().mkpath(support);
  // The full list of cards (the browse section's grid is the default), the
  // browse card folded so that the first card is in view.
  nlohmann::json store = {{"camera.roll", roll.dump()},
                                {"camera.compact", false},
                                {"kelvo.fold.camera.home.browse", false},
                                {"camera.openScreens", "[]"},
                                {"camera.openScreens.usedAt", QDateTime::currentMSecsSinceEpoch()}};
  // Replaces whole top-level keys and adds new ones; nothing is merged inside a value.
  store.update(more);
  QFile file(support + QStringLiteral("/preferences.json"));
  // Flushing here lets a failed write of buffered bytes show in the result.
  return file.open(QIODevice::WriteOnly) && file.write(QByteArray::fromStdString(store.dump())) > 0 && file.flush();
}

bool ffmpeg(const QStringList& arguments) {
  QProcess run;
  run.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
  return run.waitForFinished(60000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write counts as failure, while empty `bytes` succeed.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray jpegOf(QColor colour, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

void saveShot(const QImage& shot, const QString& name) {
  if (!shot.isNull()) shot.save(QStringLiteral(KELVO_BUNDLE_DIR "/../") + name);
}

}  // namespace kelvo::testing
