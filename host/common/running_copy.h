// One running copy of the program per user and application-support folder.
// The platform's forms of the check (a lock file and a local socket on
// Linux, a named mutex and a window mark on Windows) all take the name
// formed here, and every later start waits for the running copy's answer
// this long at most.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::host {

// What a start found.
enum class StartClaim {
  first,       // no other copy runs: this one goes on
  handedOver,  // another copy runs and was asked to bring its window forward
  noAnswer,    // another copy holds the folder but never answered
};

// What a start that cannot run because the copy holding the folder never
// answered tells the user, in a window of its own, before it ends.
inline constexpr char kNoAnswerTitle[] = "Kelvo Norra Camera is not answering";
inline constexpr char kNoAnswerText[] =
    "Kelvo Norra Camera is already open but does not answer, so it cannot be started again. Close the open "
    "Kelvo Norra Camera (or end it if it does not close), then start it again.";

inline constexpr std::chrono::milliseconds kRunningCopyWait{5000};
inline constexpr std::chrono::milliseconds kRunningCopyRetry{100};

// The exit code a start ends with instead of running: 0 once it handed
// over, 1 when the copy that holds the folder never answered; nothing for
// the first copy, which runs.
std::optional<int> ExitInsteadOfRunning(StartClaim claim);

// A name of letters, digits and dashes, the same for the same folder path
// (given in UTF-8) and different for different paths.
std::string RunningCopyName(std::string_view supportFolderUtf8);

}  // namespace kelvo::host
