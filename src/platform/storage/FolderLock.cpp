#include "platform/storage/FolderLock.h"

#include "platform/core/Log.h"

#if defined(__EMSCRIPTEN__) || !__has_include(<sys/file.h>)
#define JW_NO_FLOCK 1
#endif

#ifndef JW_NO_FLOCK
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace jw {

#ifdef JW_NO_FLOCK

const char* lockNote() {
    return "this platform has no file locks; one game runs per browser tab's storage";
}
std::string lockDataFolder(const std::string&, bool) {
    return {};
}

#else

const char* lockNote() {
    return "";
}

std::string lockDataFolder(const std::string& dir, bool wait) {
    static std::set<std::string> held; // folders whose lock this process keeps, open until it ends
    if (held.count(dir)) return {};
    const std::string path = dir + "/.lock";
    // Close-on-exec: a child started by the game (a browser, a sound server) must not keep it.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder the game may only read still locks through a lock file that is there already
    // (flock needs no write access); where there is none, nobody can save here to begin with.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Log::warn("settings: cannot take the lock ", path, " (", std::strerror(errno),
                  "); a second game on this folder would not be stopped");
        held.insert(dir);
        return {};
    }
    int r;
    while ((r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        const int e = errno;
        char pid[32] = {};
        const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
        ::close(fd);
        const long other = n > 0 ? std::strtol(pid, nullptr, 10) : 0;
        if (e == EWOULDBLOCK)
            return "another jaywalk (" +
                   (other > 0 ? "process " + std::to_string(other) : std::string("a process")) +
                   ") is running with the progress in " + dir + " (it holds the lock " + path + ")";
        return "cannot lock " + path + ": " + std::strerror(e);
    }
    // Whose lock it is, for the message the next one shows.
    const std::string me = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, me.data(), me.size(), 0);
    held.insert(dir); // fd stays open on purpose: the lock lasts as long as the process
    return {};
}

#endif

} // namespace jw
