#pragma once
#include "link/kktlink.h"

#include <QString>

// Link arguments for a register on `port` (a serial port, a COM port or a network address):
// 115200 baud, register number 1.
inline KktLinkArgs ArgsFor(const QString& port, int timeOutMs = 1000)
{
    KktLinkArgs args;
    args.port = port;
    args.speed = 115200;
    args.timeOut = timeOutMs;
    args.numKkt = 1;
    return args;
}
