#pragma once
#include <QString>
#include <QStringList>

// Empty when `name` may be opened as a port; otherwise what is wrong with it (a network address
// that is malformed), so that a list is refused before anything is sent.
QString PortNameProblem(const QString& name);

// A list of ports as the command line takes it: names separated by commas, or "@FILE", a UTF-8
// file of one port a line where "#" starts a comment and blank lines are skipped (a shop list kept
// beside the books). False with `error` naming the file, the line or the name that is wrong.
bool ReadPortList(const QString& text, QStringList& ports, QString& error);
