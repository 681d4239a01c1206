// Runs a job of a screen and answers its failure in plain language, as
// every screen words it (failureText: the error's own sentence, else the
// kit's friendlyError), for messages such as "Could not do that: ".
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

// Nothing when the job succeeds, else its failure in words.
QCoro::Task<std::optional<QString>> failureOf(std::function<QCoro::Task<void>()> job);

}  // namespace kelvo
