// The program started on a private X session with a fresh home, and the
// wait for its window.
#pragma once

#include "x_session.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <QColor>
#include <QImage>
#include <QSize>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo::testing {

inline const QString kTitle = QStringLiteral("Kelvo Norra Camera");

class Program {
 public:
  // `prepare` fills the home before the start; `environment` holds further
  // "NAME=value" settings.
  Program(XSession& x, const QString& executable, const QStringList& arguments = {}, const QString& bus = {},
          const std::function<void(const QString& home)>& prepare = {}, const QStringList& environment = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  QProcess& process() { return process_; }
  QString probeReport() const { return home_.filePath("probe.json"); }
  QString home() const { return home_.path(); }

  // Waits for the end; answers the exit code, or -1 for a crash or time-out.
  int exitCode(int timeoutMs = 15000);

 private:
  QTemporaryDir home_;
  QProcess process_;
};

// The marks a start wrote to the file KELVO_START_TRACE named, in the order
// written: each name with the monotonic clock in milliseconds.
using StartMarks = std::vector<std::pair<QString, double>>;
StartMarks readStartMarks(const QString& path);

// The camera roll the program stored in the preferences file, parsed; an
// empty list before it stored one.
nlohmann::json storedRoll(const QString& preferences);

// Waits until the stored roll holds one item whose file is not `original`
// (an edit kept in its place); `roll` is the roll last read.
bool waitForOneReplacedItem(const QString& preferences, const QString& original, nlohmann::json& roll,
                            std::chrono::milliseconds timeout);

// One item of a roll to store: the file at `path`, named by its file name,
// taken at `takenAt` (ISO text).
nlohmann::json rollItem(const QString& path, const char* kind, const char* mime, const char* takenAt);

// Stores `roll` as the camera roll of `home`'s preferences, used a moment
// ago with nothing open: the home screen comes first. `more` holds further
// preferences, which win over those this sets.
bool storeRollForHome(const QString& home, const nlohmann::json& roll, const nlohmann::json& more = nlohmann::json::object());

// A JPEG of one colour.
QByteArray jpegOf(QColor colour, QSize size);

// Runs FFmpeg on `arguments` (errors only, over any file there); whether it
// ended well within a minute.
bool ffmpeg(const QStringList& arguments);

// Writes `bytes` as the whole file at `path`.
bool writeBytes(const QString& path, const QByteArray& bytes);

// Keeps a screenshot beside the bundle for a look after the run.
void saveShot(const QImage& shot, const QString& name);

// The program's window once it has been mapped.
std::optional<xcb_window_t> waitForWindow(XSession& x, int timeoutMs = 60000);

}  // namespace kelvo::testing
