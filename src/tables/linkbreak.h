#pragma once
#include "link/kktlink.h"

#include <QString>

// What a stopped run's message adds when the register's network connection broke for good during
// its last command: what broke, and what to do, on lines of their own after the run's own words.
// Empty when the last command's connection did not break.
QString LinkBreakLines(const KktLink& link, const KktLinkArgs& args, bool writing);
