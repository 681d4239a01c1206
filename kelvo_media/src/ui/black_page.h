// A black page with a column without margins, for the media pages.
#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace kelvo {

QVBoxLayout* blackPageColumn(QWidget* page);

}  // namespace kelvo
