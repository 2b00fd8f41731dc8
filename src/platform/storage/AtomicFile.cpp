/*
 * Replaces whole files through a temporary sibling and a rename, and handles the leftovers and
 * damaged copies that sit beside them. The writer and the cleanup both build names with
 * atomicTempPrefix, so the process id the writer appends is what the cleanup later parses. Nothing
 * is shared in memory; file names carry all the state, and failures come back as a reason string
 * or an empty result.
 */
#include "platform/storage/AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace jw {
namespace {

// A write may take fewer bytes than asked, so the loop advances by what was accepted: of 10 bytes
// with 4 taken, the next call offers the last 6. On false, errno still holds the cause for the
// caller.
bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace

std::string atomicTempPrefix(const std::string& fileName) {
    return fileName + ".tmp-";
}

bool replaceFileAtomically(const std::string& path, const std::string& text, std::string& why,
                           void (*beforeRename)()) {
    const size_t slash = path.rfind('/');
    // "a/b.json" gives "a", "/b.json" gives "/" and "b.json" gives "."; this folder is synced
    // after the rename.
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string tmp = atomicTempPrefix(path) + std::to_string(::getpid());
    // A file that is replaced keeps its permissions.
    struct stat old;
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    const mode_t mode = replacing ? (old.st_mode & 07777) : 0644;
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        why = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, text);
    if (!ok) why = std::string("write failed: ") + std::strerror(errno);
    // The mode given to open is cut by the umask, and ignored if the temporary file already
    // existed, so the old permissions are set explicitly.
    if (ok && replacing && ::fchmod(fd, mode) != 0) {
        ok = false;
        why = std::string("cannot set the permissions: ") + std::strerror(errno);
    }
    // The data must reach the disk before the rename, or a power cut could leave the new name on
    // incomplete content.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        why = std::string("fsync failed: ") + std::strerror(errno);
    }
    // Closes even after an earlier failure, whose reason is then kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = std::string("close failed: ") + std::strerror(errno);
    }
    if (ok && beforeRename) beforeRename();
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = "cannot rename over " + path + ": " + std::strerror(errno);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename is atomic at once, but only durable once the folder itself is on disk.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
#ifdef __EMSCRIPTEN__
    // The page's files live in memory; it copies them to the browser's storage (IndexedDB).
    EM_ASM({ if (Module.jwSaved) Module.jwSaved(); });
#endif
    return true;
}

namespace fs = std::filesystem;

void removeDeadWritersTemps(const std::string& dir, const std::string& fileName) {
    std::error_code ec;
    const std::string prefix = atomicTempPrefix(fileName);
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH
        // counts as dead; a suffix without a number parses as 0.
        const bool dead = pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
        // Our own id counts as a leftover from an earlier process with the same number, so this
        // must not run during a replace.
        if (dead || pid == long(::getpid())) fs::remove(e.path(), ec);
    }
}

std::string asideName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string name = path + ".broken-" + stamp;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as taken.
    for (int n = 2; fs::exists(fs::symlink_status(name, ec)); ++n)
        name = path + ".broken-" + stamp + "-" + std::to_string(n);
    return name;
}

std::string findCopyAside(const std::string& path, const std::string& text) {
    std::error_code ec;
    const fs::path p(path);
    const std::string prefix = p.filename().string() + ".broken-";
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // Comparing sizes first avoids reading files that cannot match.
        if (name.rfind(prefix, 0) != 0 || !e.is_regular_file(ec) || e.file_size(ec) != text.size()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream other;
        other << in.rdbuf();
        if (other.str() == text) return e.path().string();
    }
    return {};
}

} // namespace jw
