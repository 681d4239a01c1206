#include "ui/burn_captions_choice.h"

namespace kelvo {

CaptionBurner& captionBurner() {
  static CaptionBurner hook;
  return hook;
}

QCoro::Task<std::optional<QString>> askBurnCaptions(QWidget* screen, QString path, QString purpose) {
  // No spoken words are ever at hand for a video here, so there is nothing
  // to offer, with or without a burner.
  (void)screen;
  (void)path;
  (void)purpose;
  co_return QString();
}

}  // namespace kelvo
