/*
 * Answers from the file system alone: on Linux it builds a list of folders from the environment
 * and looks in them for the file of each plug-in, stopping at the first it cannot find. On other
 * platforms nothing is searched and the answer is always empty.
 */
#include "gst_plugins.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace kelvo {

std::optional<QString> missingPlaybackPlugins() {
#if defined(Q_OS_LINUX)
  const QByteArray backend = qgetenv("QT_MEDIA_BACKEND");
  // An unset or empty variable goes on to the search; just another named back end skips it.
  if (!backend.isEmpty() && backend != "gstreamer") return std::nullopt;
  // Where GStreamer looks: the folders its variables name, else its
  // system folders.
  QStringList folders;
  for (const char* name : {"GST_PLUGIN_PATH_1_0", "GST_PLUGIN_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0",
                           "GST_PLUGIN_SYSTEM_PATH"})
    folders += QString::fromLocal8Bit(qgetenv(name)).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  // GST_PLUGIN_PATH alone adds to the system folders, while a system path variable with a value
  // replaces them.
  if (qEnvironmentVariableIsEmpty("GST_PLUGIN_SYSTEM_PATH_1_0") && qEnvironmentVariableIsEmpty("GST_PLUGIN_SYSTEM_PATH"))
    folders << QStringLiteral("/usr/lib/x86_64-linux-gnu/gstreamer-1.0") << QStringLiteral("/usr/lib/aarch64-linux-gnu/gstreamer-1.0")
            << QStringLiteral("/usr/lib64/gstreamer-1.0") << QStringLiteral("/usr/lib/gstreamer-1.0");
  // playbin (plug-ins base) and a decoder set (libav).
  for (const char* plugin : {"libgstplayback.so", "libgstlibav.so"}) {
    // One folder holding the file is enough, and the two files may lie in different folders.
    const bool found = std::any_of(folders.begin(), folders.end(), [plugin](const QString& folder) {
      return QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(plugin)));
    });
    if (!found)
      return QStringLiteral("the video plug-ins are not installed (GStreamer's %1 is missing)")
          .arg(QString::fromLatin1(plugin));
  }
#endif
  return std::nullopt;
}

}  // namespace kelvo
