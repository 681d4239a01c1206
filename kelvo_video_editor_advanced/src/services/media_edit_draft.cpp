/*
 * Keeps the media editor's project as a stored draft under one fixed kind and source. read() has
 * to finish first, since keep() does nothing until ready_ is set. lastText_ holds the JSON text
 * last taken as stored, and keep() compares against it so that an unchanged project is not written
 * again.
 */
#include "services/media_edit_draft.h"

#include "services/media_drafts.h"

namespace kelvo {

namespace {

const QString kKind = QString::fromLatin1(kMediaEditorDraftKind);
const QString kSource = QString::fromLatin1(kMediaEditorDraftSource);

QString textOf(const EditProject& project) { return QString::fromStdString(project.toJson().dump()); }

// A stored project holds at least one of the keys of its JSON form.
std::optional<QString> unusableProject(const Json& draft) {
  using V = MediaDrafts::Value;
  static const MediaDrafts::Check check = MediaDrafts::holdingAnyOf(
      {{"video", V::map}, {"video", V::null}, {"audio", V::list}, {"overlays", V::list}, {"cuts", V::list},
       {"ids", V::number}, {"crop", V::list}});
  return check(draft);
}

}  // namespace

// `current` is a reference used after the co_await, so it must outlive the task.
QCoro::Task<std::optional<EditProject>> MediaEditDraft::read(const EditProject& current, Exists exists) {
  auto loading = MediaDrafts::instance().load(kKind, kSource, unusableProject);
  const std::optional<Json> stored = co_await std::move(loading);
  std::optional<EditProject> restored;
  // A stored draft never replaces a project that already has content.
  if (stored && current.isEmpty()) {
    EditProject project = EditProject::fromJson(*stored, exists);
    if (!project.isEmpty()) restored = std::move(project);
  }
  lastText_ = textOf(restored ? *restored : current);
  ready_ = true;
  co_return restored;
}

void MediaEditDraft::keep(const EditProject& project, bool dragging) {
  // A drag leaves lastText_ untouched, so the first call after it still sees the change and saves
  // it.
  if (!ready_ || dragging) return;
  const Json map = project.toJson();
  const QString text = QString::fromStdString(map.dump());
  if (text == lastText_) return;
  lastText_ = text;
  if (project.isEmpty()) {
    auto clearing = MediaDrafts::instance().clear(kKind, kSource);
    // Runs on by itself; clear never fails.
    (void)clearing;
    return;
  }
  MediaDrafts::instance().save(kKind, kSource, map);
}

void MediaEditDraft::takeAsStored(const EditProject& project) {
  if (ready_) lastText_ = textOf(project);
}

QCoro::Task<void> MediaEditDraft::discard() {
  // Set before the wait, so a keep() during the clearing cannot store the project again.
  ready_ = false;
  auto clearing = MediaDrafts::instance().clear(kKind, kSource);
  co_await std::move(clearing);
}

QCoro::Task<void> MediaEditDraft::clear(const EditProject& project) {
  // Unlike discard(), keeping stays on: this same project is not written back, but the next change
  // is.
  lastText_ = textOf(project);
  auto clearing = MediaDrafts::instance().clear(kKind, kSource);
  co_await std::move(clearing);
}

}  // namespace kelvo
