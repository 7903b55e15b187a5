#include "link/tlsfiles.h"

#include <QFile>
#include <sys/stat.h>

// A key that the group or anyone else may read is no secret any more.
QString KeyReadableByOthers(const QString& keyFile)
{
    struct stat st {};
    if (::stat(QFile::encodeName(keyFile).constData(), &st) != 0)
        return {};
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return {};
    return QStringLiteral("файл ключа %1 доступен другим пользователям (права %2): выполните chmod 600 %1")
        .arg(keyFile)
        .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
}
