/*
 * Loads the application library, runs its entry inside a widget the host embeds, and keeps the
 * services and channels looked up by name. The calls go in one order: load() finds the entry,
 * start() builds the view and queues the entry, and shutDown(), which the destructor also runs,
 * takes the view and the services down. Service lookups read the registrar map that the host fills
 * through registrar().
 */
#include "engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include <cstdio>

namespace kelvo::engine {
namespace {

void logError(const QString& text) {
  std::fprintf(stderr, "engine: %s\n", text.toLocal8Bit().constData());
}

// A null path counts as empty and so gives the program's folder itself. With the program in
// /opt/x, "data/app.so" becomes "/opt/x/data/app.so".
QString absoluteFromProgramFolder(const KelvoPathChar* path) {
#if defined(_WIN32)
  const QString relative = path ? QString::fromWCharArray(path) : QString();
#else
  const QString relative = path ? QString::fromUtf8(path) : QString();
#endif
  if (QDir::isAbsolutePath(relative)) return QDir::cleanPath(relative);
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative);
}

}  // namespace

Project projectFrom(const KelvoEngineProperties& properties) {
  Project project;
  project.assetsFolder = absoluteFromProgramFolder(properties.assets_path);
  project.libraryPath = absoluteFromProgramFolder(properties.aot_library_path);
  if (properties.entrypoint) project.entrypoint = properties.entrypoint;
  if (properties.entrypoint_argv) {
    for (int i = 0; i < properties.entrypoint_argc; ++i) {
      // A null argument becomes an empty string, so the ones after it keep their positions.
      project.arguments.emplace_back(properties.entrypoint_argv[i] ? properties.entrypoint_argv[i] : "");
    }
  }
  return project;
}

Engine::Engine(Project project) : project_(std::move(project)) {}

Engine::~Engine() { shutDown(); }

bool Engine::load() {
  // The library stays loaded for the rest of the process: objects the
  // application made (and never frees) keep pointing into it.
  const std::string symbol = project_.entrypoint.empty() ? KELVO_APPLICATION_ENTRY_SYMBOL : project_.entrypoint;
#if defined(_WIN32)
  const std::wstring path = QDir::toNativeSeparators(project_.libraryPath).toStdWString();
  HMODULE module = LoadLibraryW(path.c_str());
  library_ = module;
  if (library_ == nullptr) {
    logError(QStringLiteral("cannot load the application %1: error %2")
                 .arg(project_.libraryPath)
                 .arg(static_cast<qulonglong>(GetLastError())));
    return false;
  }
  entry_ = reinterpret_cast<KelvoApplicationEntry>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, symbol.c_str())));
#else
  // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at some later
  // call into the library.
  library_ = dlopen(project_.libraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    const char* reason = dlerror();
    logError(QStringLiteral("cannot load the application %1: %2")
                 .arg(project_.libraryPath, QString::fromLocal8Bit(reason ? reason : "unknown error")));
    return false;
  }
  entry_ = reinterpret_cast<KelvoApplicationEntry>(dlsym(library_, symbol.c_str()));
#endif
  if (entry_ == nullptr) {
    logError(QStringLiteral("the application %1 has no entry %2")
                 .arg(project_.libraryPath, QString::fromStdString(symbol)));
    return false;
  }
  return true;
}

QWidget* Engine::start(int physicalWidth, int physicalHeight) {
  auto* view = new QWidget();
  view->setObjectName(QStringLiteral("KelvoEngineView"));
  view->setAttribute(Qt::WA_NativeWindow, false);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
  // Qt sizes widgets in logical pixels: 1500 physical pixels at a ratio of 1.5 become 1000, and a
  // fraction is cut off.
  view->resize(int(physicalWidth / ratio), int(physicalHeight / ratio));
  view_ = view;
  frameClock_ = new FrameClock(view);
  windowWatch_ = new WindowWatch(view);
  // The entry runs once the loop turns: by then the host has registered
  // the services and embedded the view.
  QTimer::singleShot(0, view, [this] {
    // The timer is bound to the view, so the entry does not run if the view is deleted before the
    // loop turns.
    if (entry_) entry_(this);
  });
  return view;
}

void Engine::shutDown() {
  // The QPointer is null if the view has already been destroyed with its parent, and deleting null
  // does nothing.
  delete view_.data();
  view_.clear();
  windowWatch_ = nullptr;
  // Services go after the screens that used them.
  for (auto it = registrationOrder_.rbegin(); it != registrationOrder_.rend(); ++it) {
    // Last registered goes first: names asked for as a, b, c are released as c, b, a.
    registrars_[*it]->release();
  }
  registrars_.clear();
  registrationOrder_.clear();
}

// Makes the registrar on first request, so each name enters registrationOrder_ once. The map holds
// it by pointer, which keeps the returned address valid while more names are added, until
// shutDown() clears the map.
KelvoRegistrar_* Engine::registrar(const std::string& name) {
  auto& slot = registrars_[name];
  if (!slot) {
    slot = std::make_unique<KelvoRegistrar_>();
    slot->name = name;
    slot->publications = &publications_;
    registrationOrder_.push_back(name);
  }
  return slot.get();
}

// Uses find() because a lookup must not create a registrar for an unknown name.
void* Engine::service(const std::string& name) const {
  auto found = registrars_.find(name);
  return found == registrars_.end() ? nullptr : found->second->object;
}

MethodChannel* Engine::channel(const QString& name) {
  auto& slot = channels_[name];
  if (!slot) slot = std::make_unique<NamedMethodChannel>(name);
  return slot.get();
}

void Engine::listenToLifecycle(QObject* owner, LifecycleListener listener) {
  // The watch exists only from start() to shutDown(); outside that span the listener is dropped.
  if (windowWatch_) windowWatch_->listen(owner, std::move(listener));
}

}  // namespace kelvo::engine
