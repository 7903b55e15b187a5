/*
 * Describes, parses and runs the register mode. It checks the options, applies faults and the
 * stored or demo state to the simulator, starts a SimPtyServer, and prints its device path and
 * published name. It then hands control to ServeConsole, where console commands set faults or
 * quit. Each tick saves the state when the simulator's change count has moved, and reports a line
 * closed by the "close" fault once. On the way out the server is stopped before the last save.
 */
#include "sim/registermode.h"

#include "sim/posix/serveloop.h"
#include "sim/simdemo.h"
#include "sim/posix/simptyserver.h"
#include "sim/simstate.h"

#include <QFileInfo>
#include <cstdio>

namespace {

// Option names shared by AddRegisterOptions and RunRegisterMode, so both use the same keys.
const QString kName = QStringLiteral("name");
const QString kNumber = QStringLiteral("number");
const QString kBaud = QStringLiteral("baud");
const QString kState = QStringLiteral("state");
const QString kFault = QStringLiteral("fault");
const QString kDemo = QStringLiteral("demo-data");

// Exit codes used below: 2 for bad options, faults or state files, 1 when the server cannot start.
int Fail(const QString& message, int code)
{
    std::fprintf(stderr, "kkt-sim: %s\n", message.toLocal8Bit().constData());
    return code;
}

}  // namespace

QString RegisterModeDescription()
{
    // The six status codes are filled in from the SIM_ constants, so the help shows the values the
    // simulator actually answers with.
    return QStringLiteral(
               "Simulated cash register on a pseudo-terminal.\n"
               "Prints the device path (/dev/pts/N) and the published port name, one per line, then\n"
               "serves until SIGINT, SIGTERM or the command \"quit\".\n"
               "As a barcode scanner instead: kkt-sim --scanner --help.\n"
               "\n"
               "Answers with status 0, or:\n"
               "  %1  the request's checksum is wrong\n"
               "  %2  unknown command letter (status-only answer of 7 bytes)\n"
               "  %3  wrong request length, terminator, mode or re-registration byte\n"
               "  %4  goods code outside 1..6000\n"
               "  %5  agent number outside 1..10\n"
               "  %6  table, row or field the register does not have\n"
               "Errors come in answers of the command's full length with the data zero.\n"
               "\n"
               "Faults (--fault, or \"fault ...\" on standard input):\n")
               .arg(SIM_BAD_CHECKSUM)
               .arg(SIM_UNKNOWN_COMMAND)
               .arg(SIM_BAD_REQUEST)
               .arg(SIM_BAD_GOODS_CODE)
               .arg(SIM_BAD_AGENT)
               .arg(SIM_BAD_PARAM) +
           SimFaultHelp() +
           QStringLiteral(
               "\n"
               "Commands on standard input, one per line, each answered by \"ok\" or \"error: ...\":\n"
               "  fault FAULT          as above\n"
               "  quit                 stop serving\n");
}

void AddRegisterOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        {kName, QStringLiteral("Published port name, \"kkt-sim\" or \"kkt-sim-<suffix>\" (default kkt-sim)."),
         QStringLiteral("name"), QStringLiteral("kkt-sim")},
        {kNumber, QStringLiteral("Answer only requests for this register number (default: any)."),
         QStringLiteral("N")},
        {kBaud, QStringLiteral("The register's speed: every byte takes 10 bits at this rate, and a client whose line "
                                "is set to another speed gets line noise back (default: unpaced, any speed)."),
         QStringLiteral("N")},
        {kState, QStringLiteral("Keep the register's memory in this JSON file: loaded at start, saved on every "
                                "change."),
         QStringLiteral("file")},
        {kFault, QStringLiteral("Start with this fault (repeatable), e.g. \"repeat 21 3\"."),
         QStringLiteral("fault")},
        {kDemo, QStringLiteral("Fill a few cashiers, goods and settings (not over an existing --state file).")},
    });
}

int RunRegisterMode(const QCommandLineParser& parser)
{
    SimPtyServer server;
    KktSimulator& sim = server.sim();
    SimPtyServer::Options options;
    options.name = parser.value(kName);
    bool ok = true;
    if (parser.isSet(kNumber)) {
        // toUInt fails on negative or overflowing text, so the accepted range is exactly that of
        // uint.
        const uint number = parser.value(kNumber).toUInt(&ok);
        if (!ok)
            return Fail(QStringLiteral("--number wants a register number from 0 to 4294967295, not '%1'")
                            .arg(parser.value(kNumber)), 2);
        sim.setNumber(number);
    }
    if (parser.isSet(kBaud)) {
        options.baud = parser.value(kBaud).toInt(&ok);
        if (!ok || options.baud < 50 || options.baud > 4000000)
            return Fail(QStringLiteral("--baud wants a rate from 50 to 4000000, not '%1'").arg(parser.value(kBaud)), 2);
    }
    // Faults are applied before the server starts, so they hold from the first request; the first
    // one refused ends the run.
    for (const QString& fault : parser.values(kFault)) {
        QString error;
        if (!sim.applyFault(fault, &error))
            return Fail(QStringLiteral("--fault \"%1\": %2").arg(fault, error), 2);
    }

    const QString statePath = parser.value(kState);
    QString error;
    // An existing state file takes precedence over --demo-data, which then has no effect.
    if (!statePath.isEmpty() && QFileInfo::exists(statePath)) {
        if (!LoadSimState(sim, statePath, &error))
            return Fail(error, 2);
    } else if (parser.isSet(kDemo)) {
        FillDemoData(sim);
    }
    // A path with no file behind it gets one at once, holding the empty or demo state, so the file
    // exists from the start.
    if (!statePath.isEmpty() && !QFileInfo::exists(statePath)) {
        if (!SaveSimState(sim, statePath, &error))
            return Fail(error, 2);
    }
    // Baseline for save(): only a change count different from this value triggers a write.
    uint64_t saved = sim.changeCount();

    if (!server.start(options, &error))
        return Fail(error, 1);
    std::fprintf(stdout, "%s\n%s\n", server.devicePath().toLocal8Bit().constData(),
                 server.publishedName().toLocal8Bit().constData());
    std::fflush(stdout);

    bool closedReported = false;
    auto save = [&] {
        const uint64_t changes = sim.changeCount();
        if (statePath.isEmpty() || changes == saved)
            return;
        // A failed save leaves saved unchanged, so the next tick tries again and reports again.
        if (SaveSimState(sim, statePath, &error))
            saved = changes;
        else
            std::fprintf(stderr, "kkt-sim: %s\n", error.toLocal8Bit().constData());
    };
    ServeConsole(
        [&](const QString& line, bool& quit) -> QString {
            if (line == QLatin1String("quit")) {
                quit = true;
                return QStringLiteral("ok");
            }
            // The space belongs to the prefix, so "fault" alone is an unknown command; mid(6)
            // passes what follows it.
            if (line.startsWith(QLatin1String("fault "))) {
                QString faultError;
                if (sim.applyFault(line.mid(6), &faultError))
                    return QStringLiteral("ok");
                return QStringLiteral("error: ") + faultError;
            }
            return QStringLiteral("error: unknown command '%1'").arg(line);
        },
        [&] {
            save();
            // closedReported limits the message to one, since lineClosed stays true for the rest
            // of the run.
            if (server.lineClosed() && !closedReported) {
                closedReported = true;
                std::fprintf(stderr, "kkt-sim: the line was closed as the \"close\" fault asked\n");
            }
        });
    // Stopping the server joins its thread, so the final save catches every change it made.
    server.stop();
    save();
    return 0;
}
