#pragma once
#include <QString>

// The history's file when none is named, in the user's own data folder: Linux
// $XDG_DATA_HOME/kkt-config/history.sqlite (by default under ~/.local/share), Windows
// %LOCALAPPDATA%\kkt-config\history.sqlite.
QString DefaultHistoryFile();
