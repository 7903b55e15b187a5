/*
 * Reads the list of ports for a fleet run. Text not starting with '@' is read by ReadPortList as
 * names alone. After '@' it is a file path, and each line of the file gives a port, optionally
 * followed by a name after the first blank. Parsing stops at the first port that PortNameProblem
 * rejects, naming the file and its line.
 */
#include "whole/fleetlist.h"

#include "link/portlist.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

bool ParseFleetFile(const QString& path, const QByteArray& bytes, QList<TListedPort>& ports, QString& error)
{
    ports.clear();
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))  // Notepad's byte order mark
        text.remove(0, 1);
    // "#" opens a comment only at a line's start or after a blank: "COM3 Касса 1 # запас" keeps
    // "COM3 Касса 1".
    static const QRegularExpression comment(QStringLiteral("(^|\\s)#.*$"));
    static const QRegularExpression space(QStringLiteral("\\s"));
    // Splitting on '\n' alone leaves a '\r' on CRLF lines, which trimmed() removes.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString(lines[i]).remove(comment).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype gap = line.indexOf(space);
        // "COM3 Магазин 12, касса 1" gives port "COM3" and name "Магазин 12, касса 1"; a line with
        // no blank gives an empty name.
        TListedPort entry{gap < 0 ? line : line.left(gap), gap < 0 ? QString() : line.mid(gap).trimmed()};
        if (const QString problem = PortNameProblem(entry.port); !problem.isEmpty()) {
            // Lines are numbered from 1, as an editor shows them.
            error = QStringLiteral("%1, строка %2: %3").arg(path).arg(i + 1).arg(problem);
            return false;
        }
        ports << entry;
    }
    // A file with only comments and blank lines is refused, like an empty one.
    if (ports.isEmpty()) {
        error = QStringLiteral("%1: в списке нет ни одного порта").arg(path);
        return false;
    }
    return true;
}

bool ReadFleetList(const QString& text, QList<TListedPort>& ports, QString& error)
{
    ports.clear();
    if (!text.startsWith(QLatin1Char('@'))) {
        QStringList names;
        if (!ReadPortList(text, names, error))
            return false;
        for (const QString& port : names)
            ports << TListedPort{port, QString()};
        return true;
    }
    const QString path = text.mid(1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: список портов не читается (%2)").arg(path, file.errorString());
        return false;
    }
    return ParseFleetFile(path, file.readAll(), ports, error);
}
