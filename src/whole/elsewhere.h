#pragma once
#include "link/kktlink.h"
#include "tables/kktregister.h"
#include "tables/tablerun.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What other programs (kkt-cli, another window) did with the window's register since the window last
// looked, as the history has it.
struct TElsewhere {
    QStringList runs;      // each run looked at, in words: "прогон 12 (командная строка) - отмена прогона 5"
    TRegisterParts shown;  // parts whose grids now show rows as the register holds them
    int rows = 0;          // rows shown so
    // Rows sent without the register's confirmation: only a read can tell what they hold.
    QList<QPair<TableId, QList<int>>> unknown;
    bool Empty() const { return runs.isEmpty(); }
};

// Watches the history for runs of other programs on the window's port.
class TElsewhereWatch {
public:
    // The runs recorded up to now are the past the window started from: only later ones are looked at.
    void Start(const QString& historyFile);
    // The finished runs of other programs on `port` since the last look, their confirmed and read rows
    // brought into `reg` (an edit not yet written stays, marked). A run still going is looked at once
    // it has ended. Nothing without a history file.
    TElsewhere Look(const QString& port, TKktRegister& reg);

private:
    QString m_file;
    qint64 m_seen = 0;
};

// Reads `rows` from the register and brings what they hold into `reg` as TElsewhereWatch does.
TRunResult ReadRowsInto(TKktRegister& reg, const QList<QPair<TableId, QList<int>>>& rows, KktLink& link,
                        const KktLinkArgs& args, const TRunHooks& hooks);

// The rows, part by part, as a message names them: "Предмет расчета: 5, 7-9".
QString PartRowsText(const QList<QPair<TableId, QList<int>>>& rows);
