#pragma once
#include <QtGlobal>

// Whether the process `pid` of this machine still runs: a run without a result is still going
// while the program that records it lives, and was cut off once it is gone.
bool ProcessRuns(qint64 pid);
