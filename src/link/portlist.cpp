/*
 * Checks port names before anything is sent and reads a port list given inline or from a file,
 * refusing the whole list at the first bad entry.
 */
#include "link/portlist.h"

#include "link/netaddress.h"

#include <QFile>

QString PortNameProblem(const QString& name)
{
    NetPortAddress address;
    QString error;
    // Only network names are checked here; a device name always passes, and its problems show only
    // when it is opened.
    if (IsNetworkPortName(name) && !ParseNetPortName(name, address, error))
        return QStringLiteral("%1: %2").arg(name, error);
    return {};
}

bool ReadPortList(const QString& text, QStringList& ports, QString& error)
{
    ports.clear();
    if (text.startsWith(QLatin1Char('@'))) {
        const QString path = text.mid(1);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("%1: список портов не читается (%2)").arg(path, file.errorString());
            return false;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            // Everything from the first "#" is dropped, so "COM3  # till" gives "COM3" and a
            // comment-only line is skipped.
            const QString port = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
            if (port.isEmpty())
                continue;
            if (const QString problem = PortNameProblem(port); !problem.isEmpty()) {
                // Lines count from one, blank and comment lines included, so the number matches
                // the file as an editor shows it.
                error = QStringLiteral("%1, строка %2: %3").arg(path).arg(i + 1).arg(problem);
                return false;
            }
            ports << port;
        }
        if (ports.isEmpty()) {
            error = QStringLiteral("%1: в списке нет ни одного порта").arg(path);
            return false;
        }
        return true;
    }
    // Unlike the file form, an empty item is refused here: "COM3,,COM4", a trailing comma and an
    // empty text all fail.
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QString port = item.trimmed();
        if (port.isEmpty()) {
            error = QStringLiteral("пустое имя порта в списке");
            return false;
        }
        if (const QString problem = PortNameProblem(port); !problem.isEmpty()) {
            error = problem;
            return false;
        }
        ports << port;
    }
    return true;
}
