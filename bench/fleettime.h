#pragma once
#include "whole/fleet.h"

// Seconds one several-registers run of `job` takes on `links`; a register that fails ends kkt-bench.
double FleetSeconds(const QList<KktLinkArgs>& links, const TFleetJob& job);
