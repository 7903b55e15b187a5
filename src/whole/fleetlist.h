#pragma once
#include <QList>
#include <QString>

// A shop's registers as the command line and the several-registers window take them: names
// separated by commas, or "@FILE", a UTF-8 file of one register a line: its port, then (after spaces
// or a tab) the name the shop calls it by, for instance
//     rfc2217://10.8.0.12:7002  Магазин 12, касса 1
// "#" at the start of a line or after a space starts a comment; blank lines are skipped.
struct TListedPort {
    QString port;
    QString name;  // empty when the line gives none
};

// False with `error` naming the file and the line, or the name that is wrong (a malformed network
// address, an empty name in a comma list, a file without a single port).
bool ReadFleetList(const QString& text, QList<TListedPort>& ports, QString& error);

// The same from a file's bytes; `path` names it in the error.
bool ParseFleetFile(const QString& path, const QByteArray& bytes, QList<TListedPort>& ports, QString& error);
