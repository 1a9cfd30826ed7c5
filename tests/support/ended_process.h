#pragma once
// The number of a process that has ended: what a partial copy left by a killed copy carries.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks a child that exits at once and reaps it; -1 when no child could be made.
inline pid_t endedProcessId() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child < 0 || ::waitpid(child, nullptr, 0) != child)
        return -1;
    return child;
}
