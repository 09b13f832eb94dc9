// A SQLite file layer for a writer that is killed on purpose: it stands in for the default one
// and ends the process with SIGKILL right after the n-th operation that changes a file (a write,
// a truncation, a sync or a deletion), as a player pulling the battery or the system killing the
// game would. Meant for a forked child process: once installed it serves every connection the
// process opens afterwards.
#pragma once

namespace engine::testsupport {

// Makes the killing layer the default one (once per process). Nothing is killed until armed.
void InstallKillingVfs();
// Kills the process right after the `n`-th changing operation from now; 0 disarms. Counting
// starts again at every call.
void KillAfterChangingOperation(int n);
// The changing operations since the last KillAfterChangingOperation.
int ChangingOperations();

}  // namespace engine::testsupport
