#pragma once
#include <QString>

// Where the file dialogs open: for each kind of file (its suffix: "conf", "xlsx", ...) the folder a
// file of that kind was last chosen in; before the first choice, or when that folder is gone, the
// user's documents. Kept in the program's own "FileFolders.ini" (UTF-8) of the settings folder, apart
// from "ProgSett.ini".
QString FileDialogFolder(const QString& kind);
void RememberFileFolder(const QString& kind, const QString& fileName);
