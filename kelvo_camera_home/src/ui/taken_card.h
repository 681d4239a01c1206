// The card of one camera roll item: its kind and taken time, its picture
// (a photo fitted in 320 high, a video's inline player that two fingers
// pinch to size, a recording's sound preview) with the size tag over its
// corner, a progress bar while an action runs, the item's action tiles and,
// for a video or a recording, its transcript with "Copy" and "Share text".
// A tap on a photo opens it full screen. It follows the busy flag of its
// TakenItems.
#pragma once

#include "services/camera_item.h"

#include <QWidget>

#include <vector>

class QPlainTextEdit;
class QProgressBar;
class QScreen;

namespace kelvo {

class TakenItems;
class WrapRow;

class TakenCard final : public QWidget {
  Q_OBJECT
 public:
  TakenCard(TakenItems& taken, CameraItem item, QWidget* parent = nullptr);

  const CameraItem& item() const { return item_; }
  // Takes a new state of the same item whose only change is its words (a
  // saved edit): the card stays, so typing in it goes on.
  bool takeWords(const CameraItem& item);
  // The transcript's word editors, one per span (none without words).
  const std::vector<QPlainTextEdit*>& wordEditors() const { return wordEditors_; }
  WrapRow* actions() const { return actions_; }
  QWidget* picture() const { return picture_; }

  // The header's text: "Photo", "Video" or "Recording", " · ", the medium
  // date and the time of day on the 12-hour clock.
  static QString headerText(const CameraItem& item);
  // The medium date and the time of day on the 12-hour clock, in US
  // English ("Thu, May 2, 10:00 AM").
  static QString takenText(const QDateTime& taken);
  // The height a video's player is given at zoom 1 in a window
  // `windowHeight` high: that height less 256 (the bar and the card around
  // the video), at least 240 and at most the window's height. On the
  // desktop the window is the screen the video fits.
  static int videoFitHeight(int windowHeight);
  // For a video shown in `shownIn`: its window's height, or before it is
  // shown in one, the available height of its screen.
  static int videoFitHeight(const QWidget* shownIn);

 private:
  QWidget* makePicture();
  QWidget* makeWords();
  // The transcript part: the transcription's progress while this item is
  // being transcribed, else its words.
  void refreshWords();
  void refreshBusy();
  void fillActions();

  TakenItems& taken_;
  CameraItem item_;
  QWidget* picture_ = nullptr;
  QProgressBar* progress_ = nullptr;
  WrapRow* actions_ = nullptr;
  std::vector<QPlainTextEdit*> wordEditors_;
  QWidget* wordsHolder_ = nullptr;
  bool wordsShown_ = false;
  bool showsProgress_ = false;
};

}  // namespace kelvo
