#pragma once
#include <QString>

// The history's file when none is named, in the user's own data folder: Linux
// $XDG_DATA_HOME/kkt-config/history.sqlite (by default under ~/.local/share), Windows
// %LOCALAPPDATA%\kkt-config\history.sqlite.
QString DefaultHistoryFile();

// Readies `fileName` for the history before SQLite opens it, making it (and a missing folder) when
// needed: the file holds the shops' INN and registration data, so it is its user's alone. False with
// `error` in words, the file left as it was, when that cannot be had.
bool PrepareHistoryFile(const QString& fileName, QString& error);
