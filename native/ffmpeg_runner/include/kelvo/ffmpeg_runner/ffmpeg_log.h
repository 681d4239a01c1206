// How the logs of FFmpeg and FFprobe are read. Both are run with the
// "level" flag, so every line they log starts with its level in brackets,
// after the names of the parts that logged it:
//   [info] Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:/clips/a.mp4':
//   [mp4 @ 0x55d0c8e0] [error] Error writing trailer: No space left on device
// A job is judged only by the lines logged as errors: the others hold the
// names of its files and their tags, which may say anything. A name also
// stands inside the error lines ("[error] file:/clips/a.mp4: Invalid data
// found when processing input"), and one that holds a line feed goes on as
// a line of its own with no level tag of FFmpeg's: every log is therefore
// read with the paths its program was handed taken out (withoutPaths).
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>

namespace kelvo {

// The options that make FFmpeg and FFprobe tag each line with its level,
// logging what `level` ("info", "error") and above logs.
inline QStringList ffmpegLogLevelOptions(const QString& level) {
  return {QStringLiteral("-loglevel"), QStringLiteral("level+") + level};
}

// One line of such a log: its level ("error", "info"; empty when the line
// carries none) and its text without the level tag, the names of the parts
// before it kept ("[mp4 @ 0x55d0c8e0] Error writing trailer: ...").
struct FfmpegLogLine {
  QString level;
  QString text;
};

inline FfmpegLogLine readFfmpegLogLine(const QString& line) {
  static const QStringList kLevels = {QStringLiteral("quiet"),   QStringLiteral("panic"),   QStringLiteral("fatal"),
                                      QStringLiteral("error"),   QStringLiteral("warning"), QStringLiteral("info"),
                                      QStringLiteral("verbose"), QStringLiteral("debug"),   QStringLiteral("trace")};
  // The bracketed groups at the line's start, each followed by a blank:
  // the parts' names, then the level.
  qsizetype at = 0;
  while (at < line.size() && line.at(at) == QLatin1Char('[')) {
    const qsizetype close = line.indexOf(QLatin1Char(']'), at);
    if (close < 0) break;
    const QString group = line.mid(at + 1, close - at - 1);
    if (kLevels.contains(group)) {
      const qsizetype after = close + 1 < line.size() && line.at(close + 1) == QLatin1Char(' ') ? close + 2 : close + 1;
      return {group, line.left(at) + line.mid(after)};
    }
    if (close + 1 >= line.size() || line.at(close + 1) != QLatin1Char(' ')) break;
    at = close + 2;
  }
  return {QString(), line};
}

// The texts of the lines logged as errors ("error", "fatal", "panic"), in
// order, without their level tags.
inline QStringList ffmpegErrorLines(const QString& log) {
  QStringList errors;
  for (const QString& line : log.split(QLatin1Char('\n'))) {
    const FfmpegLogLine read = readFfmpegLogLine(line.trimmed());
    if (read.level == QLatin1String("error") || read.level == QLatin1String("fatal") ||
        read.level == QLatin1String("panic"))
      errors.append(read.text);
  }
  return errors;
}

// What stands in a log read by the program where FFmpeg or FFprobe printed
// a path it was handed.
inline const QString kPathInLog = QStringLiteral("<file>");

// A text as FFmpeg and FFprobe print it in their log: every control
// character but backspace, tab, line feed, vertical tab, form feed and
// carriage return comes out as "?".
inline QString asFfmpegPrintsIt(QString text) {
  for (QChar& c : text)
    if (c.unicode() < 0x08 || (c.unicode() > 0x0D && c.unicode() < 0x20)) c = QLatin1Char('?');
  return text;
}

// `log` with every path in `paths` taken out, each in every form FFmpeg and
// FFprobe print it: as it was given, with and without the "file:" form
// (in which inputs are given, and in which the concat reader names its
// files), and with its control characters as they come out. Each stands
// as kPathInLog, so no name, whatever it holds (a line feed, brackets,
// FFmpeg's own words), is read as a line or the words of the log; longer
// forms go first, so a folder never cuts a path inside it in two.
inline QString withoutPaths(QString log, const QStringList& paths) {
  static const QString kFileForm = QStringLiteral("file:");
  QStringList forms;
  for (const QString& path : paths) {
    const QString bare = path.startsWith(kFileForm) ? path.mid(kFileForm.size()) : path;
    if (bare.isEmpty()) continue;
    for (const QString& form : {kFileForm + bare, bare}) forms << form << asFfmpegPrintsIt(form);
  }
  forms.removeDuplicates();
  std::stable_sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& form : forms) log.replace(form, kPathInLog);
  return log;
}

// `text` as a line logged as an error: how the job layer adds its own
// findings to a job's log, to be read as FFmpeg's are.
inline QString asFfmpegErrorLine(const QString& text) { return QStringLiteral("[error] ") + text; }

}  // namespace kelvo
