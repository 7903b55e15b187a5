#include "history/historyfile.h"

#include <QStandardPaths>

// The user's own local profile (%LOCALAPPDATA%), even for a copy run from its own folder: that
// folder may be shared, or on a stick another person carries away, and the history holds the shops'
// registration data. A roaming profile may live on a network share, where SQLite's WAL does not work.
QString DefaultHistoryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kkt-config/history.sqlite");
}
