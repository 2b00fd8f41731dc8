#include "platform/storage/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace jw {
namespace {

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
    if (ok && replacing && ::fchmod(fd, mode) != 0) {
        ok = false;
        why = std::string("cannot set the permissions: ") + std::strerror(errno);
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        why = std::string("fsync failed: ") + std::strerror(errno);
    }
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

} // namespace jw
