#pragma once
#include "link/kktlink.h"
#include "tables/griddata.h"

#include <functional>

// Timings of runs on one connection, as the link keeps it: a network register's commands share it.

// The median of `commands` parameter reads in one run, in ms, less the 1 ms pause after purging.
double RunCommandMs(KktLink& link, const KktLinkArgs& args, int commands);

// Seconds for `count` goods of `goods` written one by one in one run; `midway` is called before the
// middle one. A failed write ends kkt-bench.
double RunGoodsSeconds(KktLink& link, const KktLinkArgs& args, const TGridData& goods, int count,
                       const std::function<void()>& midway = {});
