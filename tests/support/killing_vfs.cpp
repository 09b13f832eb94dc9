// The killing file layer: every file method forwards to the default layer's; the changing ones
// count, and the one the test aimed at is followed by SIGKILL.
#include "tests/support/killing_vfs.h"

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace engine::testsupport {

namespace {

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gKilling{};
sqlite3_io_methods gMethods{};
int gOperations = 0;
int gKillAt = 0;

struct KillingFile {
    sqlite3_file base;
    sqlite3_file* real;  // the default layer's file, allocated right behind this one
};

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<KillingFile*>(file)->real;
}
const sqlite3_io_methods& RealMethods(sqlite3_file* file) {
    return *Real(file)->pMethods;
}

int Changed(int rc) {
    ++gOperations;
    if (gKillAt > 0 && gOperations == gKillAt) raise(SIGKILL);
    return rc;
}

int Close(sqlite3_file* f) {
    return RealMethods(f).xClose(Real(f));
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return RealMethods(f).xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    return Changed(RealMethods(f).xWrite(Real(f), buffer, amount, offset));
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Changed(RealMethods(f).xTruncate(Real(f), size));
}
int Sync(sqlite3_file* f, int flags) {
    return Changed(RealMethods(f).xSync(Real(f), flags));
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return RealMethods(f).xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return RealMethods(f).xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return RealMethods(f).xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return RealMethods(f).xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return RealMethods(f).xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return RealMethods(f).xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return RealMethods(f).xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return RealMethods(f).xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return RealMethods(f).xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    RealMethods(f).xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return RealMethods(f).xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return RealMethods(f).xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return RealMethods(f).xUnfetch(Real(f), offset, page);
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* killing = reinterpret_cast<KillingFile*>(file);
    killing->real = reinterpret_cast<sqlite3_file*>(killing + 1);
    const int rc = gReal->xOpen(gReal, name, killing->real, flags, outFlags);
    if (killing->real->pMethods == nullptr) {
        file->pMethods = nullptr;
        return rc;
    }
    gMethods = sqlite3_io_methods{std::min(killing->real->pMethods->iVersion, 3),
                                  Close,
                                  Read,
                                  Write,
                                  Truncate,
                                  Sync,
                                  FileSize,
                                  Lock,
                                  Unlock,
                                  CheckReservedLock,
                                  FileControl,
                                  SectorSize,
                                  DeviceCharacteristics,
                                  ShmMap,
                                  ShmLock,
                                  ShmBarrier,
                                  ShmUnmap,
                                  Fetch,
                                  Unfetch};
    file->pMethods = &gMethods;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return Changed(gReal->xDelete(gReal, name, syncDir));
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return gReal->xAccess(gReal, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return gReal->xFullPathname(gReal, name, size, out);
}

}  // namespace

void InstallKillingVfs() {
    if (gReal != nullptr) return;
    gReal = sqlite3_vfs_find(nullptr);
    if (gReal == nullptr) throw std::runtime_error("SQLite has no default file layer");
    gKilling = *gReal;
    gKilling.pNext = nullptr;
    gKilling.zName = "rubout-killing";
    gKilling.szOsFile = static_cast<int>(sizeof(KillingFile)) + gReal->szOsFile;
    gKilling.xOpen = Open;
    gKilling.xDelete = Delete;
    gKilling.xAccess = Access;
    gKilling.xFullPathname = FullPathname;
    sqlite3_vfs_register(&gKilling, 1);
}

void KillAfterChangingOperation(int n) {
    gOperations = 0;
    gKillAt = n;
}

int ChangingOperations() {
    return gOperations;
}

}  // namespace engine::testsupport
