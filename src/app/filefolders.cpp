/*
 * Remembers, for each file kind, the last folder a file was chosen in, under "Folders/<kind>" of
 * FileFolders.ini in the config folder. Reading falls back to documents, then home, when there is
 * no such folder.
 */
#include "app/filefolders.h"

#include "app/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString FoldersPath()
{
    return ConfigFolder() + QStringLiteral("/FileFolders.ini");
}

QString Key(const QString& kind)
{
    return QStringLiteral("Folders/") + kind;
}

}  // namespace

QString FileDialogFolder(const QString& kind)
{
    const QString last = QSettings(FoldersPath(), QSettings::IniFormat).value(Key(kind)).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RememberFileFolder(const QString& kind, const QString& fileName)
{
    QSettings folders(FoldersPath(), QSettings::IniFormat);
    // Only the folder is kept: choosing /a/b/goods.xlsx stores /a/b.
    folders.setValue(Key(kind), QFileInfo(fileName).absolutePath());
}
