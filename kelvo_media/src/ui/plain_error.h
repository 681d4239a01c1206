// The plain-language text of a failure, for messages such as "Could not do
// that: " and this text. It stands in for the kit's error wording until the
// media screens switch to it.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace kelvo {

QString plainErrorText(const std::exception& error);
QString plainErrorText(std::exception_ptr error);

// Runs the job; answers nothing when it succeeds, else its failure in words.
QCoro::Task<std::optional<QString>> failureOf(std::function<QCoro::Task<void>()> job);

}  // namespace kelvo
