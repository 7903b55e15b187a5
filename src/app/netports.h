#pragma once
#include "link/tlsfiles.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Registers on the network, as the user added them in the link dialog: kept in "ProgSett.ini" in a
// section of the program's own ("NET_PORTS": Count, Port1..PortN), listed after the serial ports.

// The addresses kept; an unreadable file or a malformed entry gives nothing for it.
QStringList LoadNetPorts(const QString& iniPath);
// Keeps the file's other sections; false when it cannot be written (old content kept).
bool SaveNetPorts(const QString& iniPath, const QStringList& ports);

// The port list of the link dialog: the system's serial ports, then the kept addresses.
QStringList ListedPorts(const QStringList& serialPorts, const QString& iniPath);

// The files a TLS address uses when the user chose others than the default ones: kept as file names
// beside its address ("TlsCertN", "TlsKeyN", "TlsCaN" next to "PortN"); an empty name means the
// default file. Keyed by the address.
QHash<QString, TlsFiles> LoadNetPortTls(const QString& iniPath);
bool SaveNetPortTls(const QString& iniPath, const QStringList& ports, const QHash<QString, TlsFiles>& files);
// The folder of the default files: "tls" beside the settings file.
QString TlsFolderBeside(const QString& iniPath);
// Tells every network port of this process which files each address of these settings uses.
void UseNetPortTls(const QString& iniPath);
