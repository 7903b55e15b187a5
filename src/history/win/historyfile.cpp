#include "history/historyfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <windows.h>

namespace {

// A UNC path or a drive letter mapped to a share: SQLite's WAL needs shared memory between the
// processes of one machine, which a network file system does not give, so the history would break.
bool OnNetworkShare(const QString& absolute)
{
    const QString native = QDir::toNativeSeparators(absolute);
    if (native.startsWith(QStringLiteral("\\\\")))
        return true;
    const QString root = native.left(3);  // "C:\"
    return root.size() == 3 && root[1] == u':' &&
           GetDriveTypeW(reinterpret_cast<LPCWSTR>(root.utf16())) == DRIVE_REMOTE;
}

}  // namespace

// The user's own local profile (%LOCALAPPDATA%), even for a copy run from its own folder: that
// folder may be shared, or on a stick another person carries away, and the history holds the shops'
// registration data. A roaming profile may live on a network share.
QString DefaultHistoryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kkt-config/history.sqlite");
}

bool PrepareHistoryFile(const QString& fileName, QString& error)
{
    const QFileInfo info(fileName);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (OnNetworkShare(info.absoluteFilePath())) {
        error = QStringLiteral("история %1 на сетевом диске: там её файл не защищён от двух программ сразу; "
                               "укажите файл на этом компьютере: --history ФАЙЛ")
                    .arg(shown);
        return false;
    }
    // The profile's folders are its user's alone; a new folder inside takes their rights.
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("не создать папку %1").arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    QFile file(fileName);
    if (!file.exists() && !file.open(QIODevice::ReadWrite) && !file.exists()) {
        error = QStringLiteral("не создать файл %1: %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}
