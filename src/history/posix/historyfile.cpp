#include "history/historyfile.h"

#include <QStandardPaths>

QString DefaultHistoryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kkt-config/history.sqlite");
}
