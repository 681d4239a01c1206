#include "ui/size_tag.h"

#include "services/camera_browse.h"
#include "services/media_facts.h"

namespace kelvo {

SizeTag::SizeTag(const CameraEntry& entry, QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("SizeTag"));
  const std::optional<std::int64_t> size = MediaFacts::instance().fileSize(entry.item().path());
  if (!size) {
    hide();
    return;
  }
  setText(formatBytes(*size));
  setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 12px; background: rgba(112, 112, 112, 224);"
                               " border-radius: 2px; padding: 1px 4px; }"));
  adjustSize();
}

}  // namespace kelvo
