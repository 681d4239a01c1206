// One overlay host per window: the layers above the window's content that
// hold scrims and dialogs, sheets, menus, banners, the hints page, tooltips
// and the loupe. An entry is a widget the host keeps above the content, in
// its layer and in insertion order, sized to the window (or placed by the
// entry itself) whenever the window resizes.
//
//   auto* banner = new MyBanner;                  // an OverlayEntry
//   OverlayHost::of(context)->insert(banner);      // on top of the Routes layer
//   ...
//   banner->remove();                              // gone, deleted later
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace kelvo {

class OverlayHost;

class OverlayEntry : public QWidget {
  Q_OBJECT
 public:
  explicit OverlayEntry(QWidget* parent = nullptr);
  ~OverlayEntry() override;

  // Whether the entry is in a host (inserted and not yet removed).
  bool mounted() const { return host_ != nullptr; }
  OverlayHost* host() const { return host_; }
  // Takes the entry out of its host and deletes it later; nothing when it
  // is not mounted.
  void remove();

  // Where the entry goes in the host's area (the window's rectangle in the
  // host's coordinates); the whole area unless a subclass places itself.
  virtual QRect placement(const QRect& area) const;

 signals:
  void removed();

 private:
  friend class OverlayHost;
  OverlayHost* host_ = nullptr;
};

class OverlayHost final : public QObject {
  Q_OBJECT
 public:
  // Layers from bottom to top. Routes holds pop-up routes (scrims, dialogs,
  // sheets, menus, the hints page) and banners, in the order they came.
  enum class Layer { Routes = 0, Tooltips = 1, Loupe = 2 };

  // Makes the host of `window` (the widget whose area the layers cover),
  // or answers the one it has.
  static OverlayHost* install(QWidget* window);
  // The host nearest to `context`: the first one on it or its ancestors;
  // none when there is no host.
  static OverlayHost* of(const QWidget* context);

  ~OverlayHost() override;

  QWidget* window() const { return window_; }
  // Puts `entry` on top of its layer, shows it and gives it the window's area.
  void insert(OverlayEntry* entry, Layer layer = Layer::Routes);
  // The mounted entries of a layer, bottom first.
  std::vector<OverlayEntry*> entries(Layer layer) const;
  // Places every entry again (after an entry's size wish changed).
  void relayout();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit OverlayHost(QWidget* window);
  friend class OverlayEntry;
  void take(OverlayEntry* entry);
  void restack();

  struct Slot {
    QPointer<OverlayEntry> entry;
    Layer layer;
  };
  QWidget* window_;
  std::vector<Slot> slots_;
};

}  // namespace kelvo
