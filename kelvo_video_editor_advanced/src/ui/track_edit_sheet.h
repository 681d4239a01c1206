// The bottom sheet that opens for one track: its start, end and length
// (shown relative to the project origin, each typed value updating its
// neighbour), its volume or opacity, its layer order (overlays) and a way
// into the track's own editor. It hands numbers back to the page, which
// applies them; only the layer buttons change the project at once.
#pragma once

#include "services/media_edit_model.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kelvo {

class IconButton;
class KelvoValueSlider;
class NumberField;

// What the sheet answers when it closes through Done or the editor button.
struct TrackEditResult {
  std::optional<double> length;  // the Length field, when it reads
  double level = 1;              // volume (audio) or opacity
  QString result;                // "done" or "editor"
  std::optional<double> start;   // the Start field (from the origin), when it reads
};

class TrackEditSheet final : public QWidget {
  Q_OBJECT
 public:
  // `project` must outlive the sheet; `onChanged` is called after each layer
  // move. Without `offerEditor` (no editor for the track's kind) the editor
  // button is left out.
  TrackEditSheet(TrackRef track, double origin, EditProject* project, std::function<void()> onChanged,
                 bool offerEditor = true, QWidget* parent = nullptr);

  NumberField* startField() const { return start_; }
  NumberField* endField() const { return end_; }
  NumberField* lengthField() const { return length_; }
  double level() const { return level_; }
  QLabel* title() const { return title_; }
  QLabel* levelIcon() const { return levelIcon_; }
  QLabel* levelText() const { return levelText_; }
  KelvoValueSlider* slider() const { return slider_; }
  QLabel* layerText() const { return layerText_; }
  IconButton* lowerButton() const { return lower_; }
  IconButton* higherButton() const { return higher_; }
  QPushButton* editorButton() const { return editor_; }
  QPushButton* doneButton() const { return done_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The answer the sheet closes with through `result`.
  TrackEditResult answer(const QString& result) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void startTyped();
  void endTyped();
  void lengthTyped();
  void setLevel(double level);
  void moveLayer(bool up);
  void refreshTitle();
  void refreshLayer();
  double trackStart() const { return track_->start - origin_; }

  TrackRef track_;
  double origin_;
  EditProject* project_;
  std::function<void()> onChanged_;
  double level_;
  QWidget* scroll_ = nullptr;
  QLabel* title_ = nullptr;
  NumberField* start_ = nullptr;
  NumberField* end_ = nullptr;
  NumberField* length_ = nullptr;
  QLabel* levelIcon_ = nullptr;
  QLabel* levelText_ = nullptr;
  KelvoValueSlider* slider_ = nullptr;
  QLabel* layerText_ = nullptr;
  IconButton* lower_ = nullptr;
  IconButton* higher_ = nullptr;
  QPushButton* editor_ = nullptr;
  QPushButton* done_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Opens the sheet as a modal bottom sheet with a drag handle; answers its
// result, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<TrackEditResult>> showTrackEditSheet(const QWidget* context, TrackRef track, double origin,
                                                                EditProject* project, std::function<void()> onChanged,
                                                                bool offerEditor = true);

}  // namespace kelvo
