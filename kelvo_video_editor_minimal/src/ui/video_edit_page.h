// The simple video editor's page: the preview of the mirrored, turned and
// cropped video with its text overlays, the seek slider, and the panel of
// the trim, the tools, the spoken captions, the song and the sound. Every
// change is kept as the "video_edit" draft of the video's path; "Done"
// makes the result and closes the page with its path (or with the path it
// was given when nothing changed). Back answers nothing and keeps the
// draft; it is refused while "Done" works.
#pragma once

#include "services/video_edit_state.h"

#include "kelvo/audio_playback/audio_playback_service.h"
#include "kelvo/video_player/video_player_service.h"
#include "route.h"
#include "services/media_drafts.h"
#include "services/video_editor_hooks.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QScrollArea;
class QSlider;

namespace kelvo {

class CropPage;
class ElidedLabel;
class IconButton;
class Switch;
class TextLayer;
class ToolTile;
class TrimSlider;
class VideoScrubber;

// The draft kind of the editor.
inline const QString kVideoEditDraft = QString::fromLatin1(MediaDrafts::kVideoEdit);

class VideoEditPage final : public QWidget, public ClosingGuard {
  Q_OBJECT
 public:
  explicit VideoEditPage(QString path, QWidget* parent = nullptr, VideoEditHooks::KeepEdited keep = {});
  ~VideoEditPage() override;

  QCoro::Task<bool> mayClose() override;

  // The state.
  const QString& path() const { return path_; }
  const VideoEdit& edit() const { return edit_; }
  bool busy() const { return busy_; }
  bool captioning() const { return captioning_; }
  const std::optional<QString>& message() const { return message_; }
  int progress() const { return progress_; }
  VideoPlayer* player() const { return player_.get(); }
  AudioPlayer* songPlayer() const { return songPlayer_.get(); }
  // The video's length in whole milliseconds as the media service's probe
  // measured it when the page opened (0 before); the player is given the
  // same length.
  std::int64_t videoLength() const;
  // Whether opening is over: the video open and its draft restored, or
  // the opening failed.
  bool settled() const { return settled_; }

  // The operations behind the controls.
  void playPause();
  void proposeTrim(TrimRange proposed);
  void trimDragEnded();
  void setMute(bool on);
  void setKeepSound(bool on);
  void setSongVolume(double volume, bool dragEnded);
  QCoro::Task<void> chooseTurn();
  QCoro::Task<void> chooseMirror();
  QCoro::Task<void> chooseCrop();
  QCoro::Task<void> pickSong();
  void removeSong();
  QCoro::Task<void> addText();
  QCoro::Task<void> changeText(int index);
  void moveText(int index, double x, double y, bool dragEnded);
  QCoro::Task<void> addCaptions();
  void dropSpoken();
  QCoro::Task<void> save();
  // The text overlays' export picture, drawn from the overlays at the
  // preview box's size (or the result's shape when the box has none).
  std::optional<QByteArray> wordsPicture() const;

  // The controls, for the screen's tests.
  QAbstractButton* doneButton() const { return done_; }
  QWidget* previewBox() const { return box_; }
  QWidget* pictureView() const { return view_; }
  QWidget* playMark() const { return playMark_; }
  TextLayer* textLayer() const { return textLayer_; }
  TrimSlider* trimSlider() const { return trimSlider_; }
  QLabel* trimTimes() const { return trimTimes_; }
  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* centreLabel() const { return centre_; }
  QProgressBar* busyBar() const { return busyBar_; }
  // The tools of the first and second row, left to right.
  std::vector<ToolTile*> firstRow() const;
  std::vector<ToolTile*> secondRow() const;
  QLabel* spokenLabel() const { return spokenLabel_; }
  IconButton* noCaptionsButton() const { return noCaptions_; }
  QLabel* progressLabel() const { return progressLabel_; }
  QLabel* textHint() const { return textHint_; }
  QWidget* songTile() const { return songTile_; }
  QSlider* volumeSlider() const { return volume_; }
  QWidget* keepSoundRow() const { return keepRow_; }
  Switch* keepSoundSwitch() const { return keepSwitch_; }
  Switch* muteSwitch() const { return muteSwitch_; }
  QLabel* muteTitle() const { return muteTitle_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<void> open();
  QCoro::Task<void> loadDraft(std::int64_t length);
  void keepDraft();
  void tick();
  void pausePlayers();
  // Plays the song from where the video is once the song's player is ready.
  QCoro::Task<void> playSong();
  QCoro::Task<void> askAndApplyShape(bool turn);
  void build();
  void buildPanel(QWidget* panel);
  void rebuild();
  void placePicture();
  // Whether the page is still one of its navigator's routes (a page taken
  // away lingers a moment before it is deleted).
  bool inStack();
  double playerAspect() const;

  QString path_;
  VideoEditHooks::KeepEdited keep_;
  std::unique_ptr<VideoPlayer> player_;
  std::unique_ptr<AudioPlayer> songPlayer_;
  QString songPlayerPath_;
  int subscription_ = 0;
  bool ended_ = false;         // the media's end, as the last tick saw it
  std::int64_t lengthMs_ = 0;  // measured when the page opens
  VideoEdit edit_;
  bool busy_ = false;
  std::optional<QString> message_;
  bool captioning_ = false;
  int progress_ = 0;
  double builtStart_ = 0;
  bool settled_ = false;  // opened (or failed)
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  QPointer<Route> route_;  // the page's route, once it is known
  QPointer<CropPage> cropPage_;  // while the crop page borrows the player

  QAbstractButton* done_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* centre_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* area_ = nullptr;
  QWidget* box_ = nullptr;
  QWidget* view_ = nullptr;
  QWidget* playMark_ = nullptr;
  TextLayer* textLayer_ = nullptr;
  VideoScrubber* scrubber_ = nullptr;
  QProgressBar* busyBar_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  QScrollArea* panelScroll_ = nullptr;
  QLabel* trimTimes_ = nullptr;
  TrimSlider* trimSlider_ = nullptr;
  ToolTile* addText_ = nullptr;
  ToolTile* song_ = nullptr;
  ToolTile* captions_ = nullptr;
  ToolTile* mirror_ = nullptr;
  ToolTile* rotate_ = nullptr;
  ToolTile* crop_ = nullptr;
  QWidget* spokenRow_ = nullptr;
  QLabel* spokenLabel_ = nullptr;
  IconButton* noCaptions_ = nullptr;
  QWidget* progressRow_ = nullptr;
  QLabel* progressLabel_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* textHint_ = nullptr;
  QWidget* songTile_ = nullptr;
  ElidedLabel* songName_ = nullptr;
  IconButton* removeSong_ = nullptr;
  QWidget* volumeRow_ = nullptr;
  QSlider* volume_ = nullptr;
  QWidget* keepRow_ = nullptr;
  Switch* keepSwitch_ = nullptr;
  Switch* muteSwitch_ = nullptr;
  QLabel* muteTitle_ = nullptr;
};

// Pushes the editor on the video at `path` and answers what it closes
// with: the same path when nothing changed, a new file (in the temporary
// folder, or as `keep` kept it), or nothing when the user left it another way.
QCoro::Task<std::optional<QString>> editVideo(QWidget* context, QString path, VideoEditHooks::KeepEdited keep = {});

}  // namespace kelvo
