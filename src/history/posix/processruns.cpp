#include "history/processruns.h"

#include <cerrno>
#include <csignal>

bool ProcessRuns(qint64 pid)
{
    // Signal 0 checks without sending; a process of another user answers EPERM and still runs.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}
