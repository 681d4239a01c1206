// The media editor's bars: the bottom bar of six buttons, the selection bar
// for the selected track or trim section, and the busy card that locks the
// page while a file is read, made or downloaded.
#pragma once

#include "ui/media_edit_timeline.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvo {

class IconButton;
class KelvoValueSlider;

// One of the bottom bar's buttons: an icon over a small caption.
class BarButton final : public QAbstractButton {
  Q_OBJECT
 public:
  BarButton(const QString& glyph, const QString& caption, QWidget* parent = nullptr);
  // Whether it has an action now: the icon is in the primary colour, else
  // in the disabled colour and taps do nothing.
  void setActive(bool active);
  bool active() const { return active_; }
  QSize sizeHint() const override { return QSize(64, 56); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
  bool active_ = true;
};

class MediaEditBottomBar final : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> video, sound, link, photo, crop, trim;
  };
  explicit MediaEditBottomBar(Actions actions, QWidget* parent = nullptr);
  // Crop needs a main track, Trim a project that is not empty; while busy
  // no button takes a tap.
  void refresh(const EditProject& project, bool busy);
  BarButton* button(const QString& caption) const;

 private:
  std::vector<BarButton*> buttons_;
  bool busy_ = false;
};

struct SelectionHooks {
  Rebuild rebuild;
  std::function<void(TrackRef)> editTrack;    // "Edit this layer"
  std::function<void(TrackRef)> removeTrack;  // "Remove this track"
  // A sound's volume while its slider moves (for its player).
  std::function<void(TrackRef, double)> volumeChanged;
};

class MediaEditSelectionBar final : public QWidget {
  Q_OBJECT
 public:
  MediaEditSelectionBar(EditProject* project, EditSelection* selection, TimelineView* view, SelectionHooks hooks,
                        QWidget* parent = nullptr);
  // The page's rebuild: the bar shows the selection anew.
  void refresh();

  QLabel* text() const { return text_; }
  KelvoValueSlider* volume() const { return volume_; }
  QPushButton* separateButton() const { return separate_; }
  IconButton* editButton() const { return edit_; }
  IconButton* removeButton() const { return remove_; }

 private:
  void change(const std::function<void()>& step);
  void clear();
  QString keyOf() const;
  // The shown slider and icon follow the selected track's volume.
  void showVolume();

  EditProject* project_;
  EditSelection* selection_;
  TimelineView* view_;
  SelectionHooks hooks_;
  TrackRef shownTrack_;
  QString shownKey_;
  QLabel* text_ = nullptr;
  QLabel* volumeIcon_ = nullptr;
  KelvoValueSlider* volume_ = nullptr;
  QPushButton* separate_ = nullptr;
  IconButton* edit_ = nullptr;
  IconButton* remove_ = nullptr;
};

// A black layer at 54 % over its parent that takes every pointer event,
// holding a card with the busy text, a progress bar and, when given, Stop.
class MediaEditBusyCard final : public QWidget {
  Q_OBJECT
 public:
  explicit MediaEditBusyCard(QWidget* parent);
  // `progress` nothing: an indeterminate bar; `onStop` empty: no Stop.
  void showBusy(const QString& text, std::optional<double> progress, std::function<void()> onStop = {});
  void setProgress(std::optional<double> progress);
  QLabel* text() const { return text_; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* stopButton() const { return stop_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* text_;
  QProgressBar* bar_;
  QPushButton* stop_;
  std::function<void()> onStop_;
};

}  // namespace kelvo
