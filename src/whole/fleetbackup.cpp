/*
 * Builds the fleet job that reads a register whole, registration data included, records the read
 * as a history run, and saves the copy to the book FleetFileName derives from the pattern. The
 * serial number is put in the report before the file is named, so "{serial}" can use it.
 */
#include "whole/fleetbackup.h"

#include "whole/fleetjobs.h"

#include "files/workbook.h"

#include <QDir>

TFleetJob BackupJob(const QString& pattern, const THistoryPlace& history)
{
    return [pattern, history](KktLink& link, const KktLinkArgs& args, const TWholeHooks& hooks, TFleetReport& report) {
        TKktRegister reg;
        RegistrationData registration;
        KktCommandReport last;
        // The run is null when no history is kept, hence the check before Finish.
        const std::unique_ptr<THistoryRun> run = JobHistory(history, link, args, history_kind::Read, report);
        TWholeHooks h = hooks;
        h.journal = run.get();
        const TWholeResult r = WatchingFailures(link, last, [&] { return ReadAll(link, args, reg, &registration, h); });
        if (run)
            run->Finish(r.message);
        // The serial is left empty only when the read failed in the registration part, whose data
        // then cannot be relied on.
        if (r.part != kRegistrationPartCaption || r.ok())
            report.serial = QString::number(registration.SerialNumber);
        // The empty text for success is replaced below once the book is saved.
        TakeWholeResult(r, last, QString(), report);
        if (!r.ok())
            return;
        const QString file = FleetFileName(pattern, report);
        // A book that cannot be saved makes the register's report a failure carrying the save
        // error, though every read succeeded.
        if (const QString error = SaveWorkbook(file, reg, TRegisterParts::All(), &registration, DescribeCopy(args, &registration));
            !error.isEmpty()) {
            report.ok = false;
            report.result = error;
            return;
        }
        report.result = QStringLiteral("сохранено в \"%1\"").arg(QDir::toNativeSeparators(file));
    };
}
