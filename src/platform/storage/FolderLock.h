#pragma once
// One owner for a data folder: two games on the same progress would each write their own stale
// copy over the other's (a window's old level over a sim's newer one). The first process takes
// an exclusive lock on <dir>/.lock and keeps it for as long as it runs; the system drops it when
// the process ends, however it ends. The lock file is separate from settings.json because a
// safe replace renames a new file over that one, and a lock on the old inode would go with it.

#include <string>

namespace jw {

// Empty once the lock is held (again: a second call for the same folder is a no-op); otherwise
// one line saying who holds it. With `wait` it blocks until the other process lets go.
// Where the platform has no file locks, it is a no-op, and `lockNote()` says so.
std::string lockDataFolder(const std::string& dir, bool wait);
// Why the lock is not taken on this platform; empty where it is.
const char* lockNote();

} // namespace jw
