#include "history/historyfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Group and others lose every right; false when the owner may not change them.
bool Tighten(int fd, const QString& fileName, QString& error)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = QStringLiteral("%1: %2").arg(fileName, SystemText());
        return false;
    }
    if ((st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0)
        return true;
    error = QStringLiteral("файл истории %1 могут читать другие пользователи, а изменить его права не удалось (%2); "
                           "выполните: chmod 600 %1")
                .arg(fileName, SystemText());
    return false;
}

bool TightenIfThere(const QString& fileName, QString& error)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return true;  // not there: SQLite makes it with the main file's rights
    const bool ok = Tighten(fd, fileName, error);
    ::close(fd);
    return ok;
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
    // Made with the owner's rights alone in one step: there is no moment when others may open it.
    // Several registers' threads making it at once all get the same file.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = QStringLiteral("не открыть файл %1: %2").arg(fileName, SystemText());
        return false;
    }
    const bool ok = Tighten(fd, fileName, error);
    ::close(fd);
    return ok && TightenIfThere(fileName + QStringLiteral("-wal"), error) &&
           TightenIfThere(fileName + QStringLiteral("-shm"), error);
}
