/*
 * Parses the kkt-cli command line into a TCliContext and dispatches the first positional word to
 * its command function, returning the exit code. Every global option is checked before any command
 * runs. An empty value, --port together with --ports, a bad port list, a --jobs that is not a
 * positive integer, or --history with --no-history each end in a usage error. Speed, time-out and
 * register number are kept as text here and converted by the context later. With several ports
 * only the listed commands run, and the command runs inside a KktLinkRun on the session's link.
 */
#include "cli/cli.h"

#include "cli/clicontext.h"
#include "cli/clihelp.h"
#include "cli/commands.h"
#include "history/historyfile.h"
#include "whole/fleetlist.h"

#include <QHash>
#include <functional>

int RunCli(const QStringList& args, QTextStream& out, QTextStream& err, bool progressBar)
{
    TCliContext ctx(out, err, progressBar);
    // The two entries marked false are the ones later read from parsed.flags; the others are read
    // from parsed.values.
    const QList<TOptionSpec> global{{QStringLiteral("--settings")}, {QStringLiteral("--port")}, {QStringLiteral("--ports")},
                                    {QStringLiteral("--jobs")},     {QStringLiteral("--speed")},    {QStringLiteral("--timeout")},
                                    {QStringLiteral("--number")},   {QStringLiteral("--version"), false},
                                    {QStringLiteral("--history")},  {QStringLiteral("--no-history"), false},
                                    {QStringLiteral("--tls-cert")}, {QStringLiteral("--tls-key")},  {QStringLiteral("--tls-ca")}};
    const TParsedArgs parsed = ParseArgs(args, global, true);
    if (!parsed.ok())
        return ctx.UsageError(parsed.error);
    // --version is answered before the command check, so it works without a command.
    if (parsed.flags.contains(QStringLiteral("--version"))) {
        out << "kkt-cli " << KKT_VERSION << '\n';
        return kExitOk;
    }
    // With no command, --help prints the tool help to out and succeeds; otherwise the help goes to
    // err and the run fails as a usage error.
    if (parsed.positional.isEmpty()) {
        if (parsed.help) {
            out << ToolHelp();
            return kExitOk;
        }
        err << ToolHelp();
        return ctx.UsageError(QStringLiteral("не задана команда"));
    }
    // An option given with an empty value is refused rather than taken as absent, since later code
    // reads empty text as "not given", for example SettingsPath falling back to ProgSettPath.
    for (const QString& name : {QStringLiteral("--settings"), QStringLiteral("--port"), QStringLiteral("--ports"),
                                QStringLiteral("--jobs"), QStringLiteral("--speed"), QStringLiteral("--timeout"), QStringLiteral("--number"),
                                QStringLiteral("--history"), QStringLiteral("--tls-cert"), QStringLiteral("--tls-key"),
                                QStringLiteral("--tls-ca")})
        if (parsed.values.contains(name) && parsed.value(name).isEmpty())
            return ctx.UsageError(QStringLiteral("пустое значение параметра \"%1\"").arg(name));
    ctx.linkOptions.settings = parsed.value(QStringLiteral("--settings"));
    if (parsed.values.contains(QStringLiteral("--port")) && parsed.values.contains(QStringLiteral("--ports")))
        return ctx.UsageError(QStringLiteral("задайте порты одним параметром: --port или --ports"));
    // Both cannot be present here, so portOption names whichever was given, or --port when neither
    // was.
    const QString portOption = parsed.values.contains(QStringLiteral("--ports")) ? QStringLiteral("--ports")
                                                                                 : QStringLiteral("--port");
    if (parsed.values.contains(portOption)) {
        // A malformed address is refused here, before anything is sent to any register.
        QString error;
        QList<TListedPort> listed;
        if (!ReadFleetList(parsed.value(portOption), listed, error))
            return ctx.UsageError(portOption + QStringLiteral(": ") + error);
        // Ports and names are appended in step, so the same index in each list refers to the same
        // listed entry.
        for (const TListedPort& entry : listed) {
            ctx.linkOptions.ports << entry.port;
            ctx.linkOptions.names << entry.name;
        }
    }
    if (parsed.values.contains(QStringLiteral("--jobs"))) {
        bool number = false;
        ctx.linkOptions.jobs = parsed.value(QStringLiteral("--jobs")).toInt(&number);
        if (!number || ctx.linkOptions.jobs < 1)
            return ctx.UsageError(QStringLiteral("--jobs: нужно целое число больше 0"));
    }
    ctx.linkOptions.speed = parsed.value(QStringLiteral("--speed"));
    ctx.linkOptions.timeOut = parsed.value(QStringLiteral("--timeout"));
    ctx.linkOptions.number = parsed.value(QStringLiteral("--number"));
    ctx.linkOptions.tls = {parsed.value(QStringLiteral("--tls-cert")), parsed.value(QStringLiteral("--tls-key")),
                           parsed.value(QStringLiteral("--tls-ca"))};
    if (parsed.values.contains(QStringLiteral("--history")) && parsed.flags.contains(QStringLiteral("--no-history")))
        return ctx.UsageError(QStringLiteral("--history и --no-history друг друга исключают"));
    // Example: --no-history gives an empty file name, --history x.log gives x.log, and neither
    // gives DefaultHistoryFile().
    ctx.historyFile = parsed.flags.contains(QStringLiteral("--no-history")) ? QString()
                      : parsed.values.contains(QStringLiteral("--history")) ? parsed.value(QStringLiteral("--history"))
                                                                          : DefaultHistoryFile();

    // Built once per process; each command receives the context and the words that follow its
    // name.
    static const QHash<QString, std::function<int(TCliContext&, const QStringList&)>> commands{
        {QStringLiteral("ports"), CmdPorts},         {QStringLiteral("status"), CmdStatus},
        {QStringLiteral("find"), CmdFind},
        {QStringLiteral("read"), CmdRead},           {QStringLiteral("write"), CmdWrite},
        {QStringLiteral("clear-goods"), CmdClearGoods}, {QStringLiteral("module"), CmdModule},
        {QStringLiteral("regdata"), CmdRegData},     {QStringLiteral("register"), CmdRegister},
        {QStringLiteral("reregister"), CmdReregister}, {QStringLiteral("convert"), CmdConvert},
        {QStringLiteral("backup"), CmdBackup},       {QStringLiteral("restore"), CmdRestore},
        {QStringLiteral("history"), CmdHistory},     {QStringLiteral("undo"), CmdUndo},
    };
    const QString command = parsed.positional.first();
    const auto run = commands.constFind(command);
    if (run == commands.constEnd())
        return ctx.UsageError(QStringLiteral("неизвестная команда \"%1\" (kkt-cli --help - список команд)").arg(command));
    // Several registers at once: the commands that send the same to every register of a shop.
    static const QStringList severalPorts{QStringLiteral("status"), QStringLiteral("write"), QStringLiteral("module"),
                                          QStringLiteral("backup"), QStringLiteral("restore")};
    // When SeveralPorts() holds, a command outside the list, such as "read", is refused before it
    // runs, while "status" goes on.
    if (ctx.SeveralPorts() && !severalPorts.contains(command))
        return ctx.UsageError(QStringLiteral("команда \"%1\" работает с одной ККТ; несколько портов - для команд %2")
                                  .arg(command, severalPorts.join(QStringLiteral(", "))));
    QStringList words = parsed.positional.mid(1);
    // "kkt-cli --help read" asks for the command's help, as "kkt-cli read --help" does.
    if (parsed.help)
        words.prepend(QStringLiteral("--help"));
    // One run: a network register stays connected from the command's first request to its last.
    const KktLinkRun linkRun(ctx.session.Link);
    return (*run)(ctx, words);
}
