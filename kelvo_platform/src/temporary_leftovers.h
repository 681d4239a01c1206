// The program's own leftovers in the temporary folder: the working files of
// edits, exports, recordings and transcriptions that a run killed or ended
// before it could remove them. Only names this program makes are touched,
// only when older than `age`, only the user's own, and never anything else.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace kelvo {

inline constexpr std::chrono::hours kLeftoverAge{24};

// Whether `name` (a file or folder directly in the temporary folder, or in
// its "camera" folder when `inCamera`) is one this program makes.
bool isOwnLeftoverName(const QString& name, bool isFolder, bool inCamera);

// Keeps the stored draft `draft`, which cannot be read, aside under a
// kept-aside name (see kept_aside.h), as the drafts store does, and notes
// the copy among those to be told (kept_aside_drafts.h); answers that name,
// or nothing when it could not be moved. Blocks.
std::optional<QString> keepDraftAside(const QString& draft);
// Keeps every stored draft in `drafts` that cannot be read aside, as
// keepDraftAside does; answers the names they are kept as. Blocks: run it
// on a worker.
QStringList keepUnreadableDraftsAside(const QString& drafts);

// Removes the leftovers in `folder` (the temporary folder) last changed
// before `now` - `age`, except those a stored draft in `drafts` names (a
// project's tracks, in a folder or not). A draft that cannot be read is kept
// aside first and the others are judged by what they name; while one can
// be neither read nor kept aside, none of the names a draft may hold goes. The working files of exports, joins and conversions
// go once last changed before `now` (this start: only one copy of the
// program runs, so none is at work on them). Answers how many went. Reads
// the disk: run it on a worker.
int removeOldLeftovers(const QString& folder, const QString& drafts, const QDateTime& now,
                       std::chrono::seconds age = kLeftoverAge);

// Removes the work folders directly in `workRoot` (the sound editor's
// "audio_edit" folder) last changed before `now` - `age`, except those a
// stored draft in `drafts` still names: those hold an edit not finished yet
// (a draft that cannot be read is kept aside first; while one can be
// neither read nor kept aside, none goes).
// A draft whose edited file was deleted or replaced since (see DraftSource)
// goes at once with the folder it names, unless either changed since `now`
// (this start). Answers how many folders and drafts went. Reads the disk:
// run it on a worker.
int removeOldWorkFolders(const QString& workRoot, const QString& drafts, const QDateTime& now,
                         std::chrono::seconds age = kLeftoverAge);

}  // namespace kelvo
