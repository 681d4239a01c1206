// The player buttons under a video: back 5 seconds, play or pause, forward
// 5 seconds, mute and (when given) full screen, with the time text. One
// row when wide enough, else the time over the most important buttons that
// fit. Made anew from the player's value.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace kelvo {

class IconButton;

class VideoControls final : public QWidget {
  Q_OBJECT

 public:
  struct Values {
    bool playing = false;
    bool muted = false;
    QString times;
    std::function<void()> onPlay, onMute, onBack, onForward;
    std::function<void()> onFullScreen;  // none: no full-screen button
  };

  explicit VideoControls(QWidget* parent = nullptr);

  // Shows `values`, laid out for the current width.
  void setValues(Values values);
  bool wide() const { return wide_; }
  // The tooltips of the buttons shown, left to right.
  QStringList buttonsShown() const;

  // Whether a width of `width` lays the buttons out in one row.
  static bool wideAt(int width, int buttons);
  // The buttons a narrow row of `width` shows ("back", "play", "forward",
  // "mute", "full"), picked by importance, in the usual order.
  static std::vector<QString> narrowPick(int width, bool fullScreen);

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct ButtonLook {
    QString glyph;
    QString tooltip;
  };
  void relayout();
  ButtonLook lookOf(const QString& name) const;
  void press(const QString& name) const;

  Values values_;
  bool wide_ = true;
  std::vector<IconButton*> buttons_;
  QWidget* time_ = nullptr;
};

}  // namespace kelvo
