#pragma once
#include "link/kktlink.h"
#include "ser2netserver.h"
#include "simserver.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

// Registers paced at 115200 baud, each behind an RFC 2217 port of its own of one real ser2net.
struct TPacedShop {
    std::vector<std::unique_ptr<TestSim>> sims;
    std::unique_ptr<Ser2netServer> server;
    QList<KktLinkArgs> links;  // one for each register, in order
};

// Starts `registers` of them; a simulator or ser2net that does not start ends kkt-bench, naming `what`.
TPacedShop StartPacedShop(int registers, const QString& what, int timeOutMs);
