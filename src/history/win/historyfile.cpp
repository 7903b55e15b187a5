#include "history/historyfile.h"

#include "app/settings.h"

// The settings' folder is already the portable copy's own one or the user's roaming one.
QString DefaultHistoryFile()
{
    return ConfigFolder() + QStringLiteral("/history.sqlite");
}
