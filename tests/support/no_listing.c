/* Preloaded (LD_PRELOAD) into a game started by the tests, this makes every folder at or under
 * $RUBOUT_NO_LISTING_UNDER impossible to list, as the assets inside an APK are: opendir,
 * fdopendir (what std::filesystem's directory iterators use) and scandir fail with EACCES, and
 * say so on stderr. Files still open and stat as before. Folder permissions alone cannot do
 * this: root (as CI runs) lists a folder whatever its mode. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int Refused(const char* path) {
    const char* under = getenv("RUBOUT_NO_LISTING_UNDER");
    if (!under || !*under || !path) return 0;
    char real[PATH_MAX];
    if (!realpath(path, real)) return 0;
    const size_t n = strlen(under);
    if (strncmp(real, under, n) != 0 || (real[n] != '\0' && real[n] != '/')) return 0;
    fprintf(stderr, "no-listing: refused to list %s\n", real);
    errno = EACCES;
    return 1;
}

/* The next definition of `symbol` (libc's, or a sanitizer's in front of it), stored the way POSIX
 * suggests for dlsym's function pointers. */
#define NEXT(pointer, symbol) \
    do { \
        if (!(pointer)) { \
            void* found = dlsym(RTLD_NEXT, symbol); \
            memcpy(&(pointer), &found, sizeof found); \
        } \
    } while (0)

static int RefusedFd(int fd) {
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t got = readlink(link, target, sizeof target - 1);
    if (got <= 0) return 0;
    target[got] = '\0';
    return Refused(target);
}

DIR* opendir(const char* name) {
    static DIR* (*next)(const char*) = NULL;
    NEXT(next, "opendir");
    if (Refused(name)) return NULL;
    return next(name);
}

DIR* fdopendir(int fd) {
    static DIR* (*next)(int) = NULL;
    NEXT(next, "fdopendir");
    if (RefusedFd(fd)) return NULL;
    return next(fd);
}

typedef int (*Filter)(const struct dirent*);
typedef int (*Compare)(const struct dirent**, const struct dirent**);
int scandir(const char* dir, struct dirent*** list, Filter filter, Compare compare) {
    static int (*next)(const char*, struct dirent***, Filter, Compare) = NULL;
    NEXT(next, "scandir");
    if (Refused(dir)) return -1;
    return next(dir, list, filter, compare);
}

typedef int (*Filter64)(const struct dirent64*);
typedef int (*Compare64)(const struct dirent64**, const struct dirent64**);
int scandir64(const char* dir, struct dirent64*** list, Filter64 filter, Compare64 compare) {
    static int (*next)(const char*, struct dirent64***, Filter64, Compare64) = NULL;
    NEXT(next, "scandir64");
    if (Refused(dir)) return -1;
    return next(dir, list, filter, compare);
}
