// Loaded with LD_PRELOAD into bildsiegel-cli, this makes the process see a file system
// that can neither rename without replacing nor hard-link (as some FUSE and network file
// systems are), and can kill the process halfway through writing a photograph.
//
// BILDSIEGEL_SHIM_LOG   a file that gets one line per refused call ("renameat2", "link")
// BILDSIEGEL_SHIM_KILL  a folder: the first write of more than one byte to a regular file
//                       in it writes half its bytes, then the process is killed (SIGKILL)
// BILDSIEGEL_SHIM_FULL  a folder: every write to a regular file in it fails with ENOSPC,
//                       as on a full disk (renames and links then work as usual)

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Log(const char* call) {
    if (const char* log = std::getenv("BILDSIEGEL_SHIM_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%s\n", call);
            std::fclose(file);
        }
    }
}

using WriteFunction = ssize_t (*)(int, const void*, size_t);

bool InFolder(int fd, const char* variable) {
    const char* folder = std::getenv(variable);
    if (!folder || !*folder)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    char link[64];
    char path[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (::readlink(link, path, sizeof path - 1) <= 0)
        return false;
    const size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0 && path[length] == '/';
}

bool OnlyFull() {
    const char* full = std::getenv("BILDSIEGEL_SHIM_FULL");
    return full && *full;
}

using RenameFunction = int (*)(int, const char*, int, const char*, unsigned int);
using LinkFunction = int (*)(const char*, const char*);
using LinkAtFunction = int (*)(int, const char*, int, const char*, int);

}  // namespace

extern "C" {

int renameat2(int from, const char* oldName, int to, const char* newName, unsigned int flags) {
    if (OnlyFull())
        return reinterpret_cast<RenameFunction>(::dlsym(RTLD_NEXT, "renameat2"))(from, oldName, to, newName, flags);
    Log("renameat2");
    errno = EINVAL;
    return -1;
}

int link(const char* oldName, const char* newName) {
    if (OnlyFull())
        return reinterpret_cast<LinkFunction>(::dlsym(RTLD_NEXT, "link"))(oldName, newName);
    Log("link");
    errno = EPERM;
    return -1;
}

int linkat(int from, const char* oldName, int to, const char* newName, int flags) {
    if (OnlyFull())
        return reinterpret_cast<LinkAtFunction>(::dlsym(RTLD_NEXT, "linkat"))(from, oldName, to, newName, flags);
    Log("link");
    errno = EPERM;
    return -1;
}

ssize_t write(int fd, const void* data, size_t count) {
    static const auto real = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
    if (InFolder(fd, "BILDSIEGEL_SHIM_FULL")) {
        errno = ENOSPC;
        return -1;
    }
    if (count > 1 && InFolder(fd, "BILDSIEGEL_SHIM_KILL")) {
        real(fd, data, count / 2);
        ::kill(::getpid(), SIGKILL);
    }
    return real(fd, data, count);
}

}  // extern "C"
