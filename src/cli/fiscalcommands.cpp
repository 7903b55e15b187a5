/*
 * Implements the regdata, register and reregister commands. regdata reads the register's
 * registration data over the link and emits it as a registration file. register and reregister
 * share one routine: it checks the options, reads and parses the input file, confirms the link is
 * ready, and only then passes the file's form to RegistrationFun. A history run is opened only
 * from the callback RegistrationFun invokes, and it is finished before the report's outcome is
 * turned into an exit status.
 */
#include "cli/clihistory.h"
#include "cli/commands.h"
#include "cli/regfile.h"
#include "fiscal/registration.h"

namespace {

const TOptionSpec kInput{QStringLiteral("--input")};
const TOptionSpec kOutput{QStringLiteral("--output")};
const TOptionSpec kReasons{QStringLiteral("--reasons")};

// `reregistration` is 0 for register and 1 for reregister. Only a reregistration accepts
// --reasons; without that option the reasons stay all zero.
int Register(TCliContext& ctx, const QString& command, const QStringList& words, uint8_t reregistration)
{
    QList<TOptionSpec> specs{kInput};
    if (reregistration)
        specs.append(kReasons);
    int exit = kExitOk;
    const auto args = CommandArgs(ctx, command, words, specs, 0, 0, exit);
    if (!args)
        return exit;
    const QString input = args->value(kInput.name);
    if (input.isEmpty())
        return ctx.UsageError(command + QStringLiteral(": нужен --input FILE"));
    ReasonFlags reasons{0, 0, 0, 0};
    // ParseReasons runs only when --reasons was given, so a plain registration never fails here.
    if (QString error; args->has(kReasons.name) && !ParseReasons(args->value(kReasons.name), reasons, error))
        return ctx.UsageError(command + QStringLiteral(": ") + error);
    QByteArray bytes;
    if (!ctx.ReadFile(input, bytes))
        return kExitUsage;
    const TRegFileRead file = ParseRegFile(bytes);
    if (!file.ok())
        return ctx.FileError(input, file.error);
    // The link is checked after the file has parsed, so a bad file is reported without any
    // exchange with the register.
    if (!ctx.LinkReady())
        return kExitUsage;
    // Every number is converted before anything is sent; a bad one is the file's fault.
    RegistrationData data;
    // A registration that goes out is recorded as a run of its own, with no rows: it is never taken back.
    std::unique_ptr<TCliRun> history;
    // If RegistrationFun returns without calling the callback, `history` stays null and no run is
    // recorded.
    const RegistrationReport report =
        RegistrationFun(ctx.session.Link, ctx.session.LinkArgs(), reregistration, reasons, file.form, data, [&] {
            history = std::make_unique<TCliRun>(ctx, reregistration ? history_kind::Reregistration : history_kind::Registration);
        });
    if (history)
        history->Finish(report.message);
    // An InputRejected outcome is reported against the input file and a LinkFailed outcome as a
    // failure; any other outcome is told and exits 0.
    if (report.outcome == RegistrationReport::InputRejected)
        return ctx.FileError(input, TCliContext::BoxText(report.message));
    if (report.outcome == RegistrationReport::LinkFailed)
        return ctx.Fail(report.message);
    ctx.Inform(report.message);
    return kExitOk;
}

}  // namespace

// regdata takes no positional words. It fills a fresh RegistrationData from the register and hands
// it, formatted as a registration file, to Emit with the --output value.
int CmdRegData(TCliContext& ctx, const QStringList& words)
{
    int exit = kExitOk;
    const auto args = CommandArgs(ctx, QStringLiteral("regdata"), words, {kOutput}, 0, 0, exit);
    if (!args)
        return exit;
    if (!ctx.LinkReady())
        return kExitUsage;
    RegistrationData data;
    const DataRequestReport report = FiscalDataRequestFun(ctx.session.Link, ctx.session.LinkArgs(), data);
    if (!report.ok())
        return ctx.Fail(report.message);
    return ctx.Emit(args->value(kOutput.name), FormatRegFile(data));
}

int CmdRegister(TCliContext& ctx, const QStringList& words)
{
    return Register(ctx, QStringLiteral("register"), words, 0);
}

int CmdReregister(TCliContext& ctx, const QStringList& words)
{
    return Register(ctx, QStringLiteral("reregister"), words, 1);
}
