#include "history/historyfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// Nothing here opens a history that may already be open: closing any descriptor of a file drops
// every POSIX lock this process holds on it, SQLite's too, and two of the fleet's threads would then
// write at once. Rights are read and set by name, and only a file just made is opened (and closed
// before any other thread of this process may open it).

namespace {

QString SystemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Group and others lose every right; false when the owner may not change them.
bool Tighten(const QString& fileName, QString& error)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;  // a -wal or -shm not there yet is made with the main file's rights
    if ((st.st_mode & 077) == 0 || (S_ISREG(st.st_mode) && ::chmod(path.constData(), st.st_mode & 0700) == 0))
        return true;
    error = QStringLiteral("файл истории %1 могут читать другие пользователи, а изменить его права не удалось (%2); "
                           "выполните: chmod 600 %1")
                .arg(fileName, SystemText());
    return false;
}

std::mutex& Making()
{
    static std::mutex making;
    return making;
}

}  // namespace

QString DefaultHistoryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kkt-config/history.sqlite");
}

bool PrepareHistoryFile(const QString& fileName, QString& error)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    const QByteArray folderPath = QFile::encodeName(folder);
    if (!QFileInfo::exists(folder)) {
        // The folder made for the history is its user's alone from its first moment.
        if (!QDir().mkpath(QFileInfo(folder).absolutePath()) || (::mkdir(folderPath.constData(), 0700) != 0 && errno != EEXIST)) {
            error = QStringLiteral("не создать папку %1: %2").arg(folder, SystemText());
            return false;
        }
    } else if (QFileInfo(fileName).absoluteFilePath() == QFileInfo(DefaultHistoryFile()).absoluteFilePath()) {
        // The program's own folder; a folder the user named is theirs to keep as they like.
        struct stat st {};
        if (::stat(folderPath.constData(), &st) == 0 && (st.st_mode & 077) != 0)
            ::chmod(folderPath.constData(), st.st_mode & 0700);
    }
    {
        // Made with the owner's rights alone in one step: there is no moment when others may open
        // it. Several registers' threads making it at once all get the same file.
        const std::lock_guard lock(Making());
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        else if (errno != EEXIST) {
            error = QStringLiteral("не создать файл %1: %2").arg(fileName, SystemText());
            return false;
        }
    }
    return Tighten(fileName, error) && Tighten(fileName + QStringLiteral("-wal"), error) &&
           Tighten(fileName + QStringLiteral("-shm"), error);
}
