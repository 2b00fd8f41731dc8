#pragma once
// Safe replace of a whole file, shared by the stored settings and the level tools: the text goes
// to a temporary file beside the target ("<path>.tmp-<process id>"), is written, fsync'd and
// renamed over the target, and then the folder is fsync'd so that the rename itself is on disk.
// A crash or power cut at any moment leaves the old file or the new one, never a mix; a failure
// (full disk, no permission) leaves the old file untouched and removes the temporary one.

#include <string>

namespace jw {

// False with the reason in `why` (what failed and the system's word for it). `beforeRename`, if
// given, runs once the new text is complete on disk under its temporary name, just before the
// rename: the settings' kill-safety tests end the process there, at the worst moment.
bool replaceFileAtomically(const std::string& path, const std::string& text, std::string& why,
                           void (*beforeRename)() = nullptr);

// "<file name>.tmp-": what every temporary file of replaceFileAtomically for that name begins
// with, followed by the writer's process id (a reader can tell a dead writer's leftovers).
std::string atomicTempPrefix(const std::string& fileName);

// Removes the temporary files of `fileName` in `dir` whose writer is gone (a kill mid-write);
// those of a live process are left to it.
void removeDeadWritersTemps(const std::string& dir, const std::string& fileName);

// A free name to set a damaged `path` aside under: "<path>.broken-<UTC time>", with "-2", "-3"
// after it when that is taken.
std::string asideName(const std::string& path);
// A file beside `path` already set aside under such a name with exactly `text` in it, or empty:
// a file that stays damaged is copied aside once, not again at every start.
std::string findCopyAside(const std::string& path, const std::string& text);

} // namespace jw
