#pragma once
#include "app/runstatus.h"
#include "app/settings.h"
#include "link/kktlink.h"

#include <functional>
#include <memory>

class TRunJournal;

// What every window of a run works with: the link settings and the one register link (one frame,
// one port, commands one at a time). The main window owns it for the program's lifetime.
struct KktSession {
    TStructSetting StructSett;
    KktLink Link;
    // What the main window's status bar says: the link's commands, the runs of many commands, and
    // what no command tells (a workbook saved or loaded). Shows nothing where no window shows it.
    TRunStatus Status;

    // Starts the record of a run with the register (`kind` in the history's words); null where no
    // history is kept. The main window sets it; the frames call it as a run starts.
    std::function<std::unique_ptr<TRunJournal>(const QString& kind)> StartRun;

    void Tell(const QString& text) const { Status.Tell(text); }

    // The link arguments of the program settings, as most commands take them.
    KktLinkArgs LinkArgs() const
    {
        KktLinkArgs a;
        a.port = StructSett.PortSett.Name;
        a.speed = StructSett.PortSett.Speed;
        a.timeOut = StructSett.PortSett.TimeOut;
        a.numKkt = StructSett.NumKKT;
        return a;
    }
};
