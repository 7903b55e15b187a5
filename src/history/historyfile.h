#pragma once
#include <QString>

// The history's file when none is named: Linux $XDG_DATA_HOME/kkt-config/history.sqlite (by default
// under ~/.local/share); Windows beside "ProgSett.ini" for a copy run from its own folder, else in
// %APPDATA%\kkt-config.
QString DefaultHistoryFile();

