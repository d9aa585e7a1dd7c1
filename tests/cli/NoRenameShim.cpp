// Loaded with LD_PRELOAD into bildsiegel-cli, this makes the process see a file system
// that can neither rename without replacing nor hard-link (as some FUSE and network file
// systems are), and can kill the process halfway through writing a photograph.
//
// BILDSIEGEL_SHIM_LOG   a file that gets one line per refused call ("renameat2", "link")
// BILDSIEGEL_SHIM_KILL  a folder: the first write of more than one byte to a regular file
//                       in it writes half its bytes, then the process is killed (SIGKILL)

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

bool InKillFolder(int fd) {
    const char* folder = std::getenv("BILDSIEGEL_SHIM_KILL");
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

}  // namespace

extern "C" {

int renameat2(int, const char*, int, const char*, unsigned int) {
    Log("renameat2");
    errno = EINVAL;
    return -1;
}

int link(const char*, const char*) {
    Log("link");
    errno = EPERM;
    return -1;
}

int linkat(int, const char*, int, const char*, int) {
    Log("link");
    errno = EPERM;
    return -1;
}

ssize_t write(int fd, const void* data, size_t count) {
    static const auto real = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
    if (count > 1 && InKillFolder(fd)) {
        real(fd, data, count / 2);
        ::kill(::getpid(), SIGKILL);
    }
    return real(fd, data, count);
}

}  // extern "C"
