/*
 * Reads and writes the NET_PORTS section of a settings file through TmyIniFile and passes the
 * chosen TLS files to the link layer. Addresses and their TLS file names share one numbering, so
 * PortN sits beside TlsCertN, TlsKeyN and TlsCaN, and SaveNetPorts and SaveNetPortTls need the
 * same list in the same order. The loaders skip what they cannot use; the saves write the file out
 * through UpdateFile.
 */
#include "app/netports.h"

#include "text/myinifile.h"
#include "link/portlist.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("NET_PORTS");
const QString kCount = QStringLiteral("Count");

QString PortKey(int i)
{
    return QStringLiteral("Port%1").arg(i);
}

QString Key(const char* what, int i)
{
    return QStringLiteral("%1%2").arg(QLatin1String(what)).arg(i);
}

}  // namespace

QStringList LoadNetPorts(const QString& iniPath)
{
    if (!QFileInfo::exists(iniPath))
        return {};
    const TmyIniFile ini(iniPath);
    if (!ini.loaded())
        return {};
    QStringList ports;
    // A missing or zero Count gives an empty list.
    const int count = ini.ReadInteger(kSection, kCount, 0);
    for (int i = 1; i <= count; ++i) {
        const QString port = ini.ReadString(kSection, PortKey(i), QString()).trimmed();
        // Empty, ill-formed and repeated addresses are skipped, so a Count of 3 may give fewer
        // than three ports.
        if (!port.isEmpty() && PortNameProblem(port).isEmpty() && !ports.contains(port))
            ports << port;
    }
    return ports;
}

bool SaveNetPorts(const QString& iniPath, const QStringList& ports)
{
    // A file that fails to load returns false before anything is written.
    TmyIniFile ini(iniPath);
    if (!ini.loaded())
        return false;
    const int before = ini.ReadInteger(kSection, kCount, 0);
    ini.WriteInteger(kSection, kCount, int32_t(ports.size()));
    // Runs to the larger of the old and new counts so leftover slots are blanked: saving 2 ports
    // over 4 writes Port3 and Port4 empty.
    for (int i = 1; i <= std::max<int>(before, int(ports.size())); ++i)
        ini.WriteString(kSection, PortKey(i), i <= ports.size() ? ports[i - 1] : QString());
    return ini.UpdateFile();
}

QStringList ListedPorts(const QStringList& serialPorts, const QString& iniPath)
{
    QStringList ports = serialPorts;
    for (const QString& port : LoadNetPorts(iniPath))
        if (!ports.contains(port))
            ports << port;
    return ports;
}

QHash<QString, TlsFiles> LoadNetPortTls(const QString& iniPath)
{
    QHash<QString, TlsFiles> files;
    if (!QFileInfo::exists(iniPath))
        return files;
    const TmyIniFile ini(iniPath);
    if (!ini.loaded())
        return files;
    const int count = ini.ReadInteger(kSection, kCount, 0);
    for (int i = 1; i <= count; ++i) {
        const QString port = ini.ReadString(kSection, PortKey(i), QString()).trimmed();
        const TlsFiles chosen{ini.ReadString(kSection, Key("TlsCert", i), QString()).trimmed(),
                              ini.ReadString(kSection, Key("TlsKey", i), QString()).trimmed(),
                              ini.ReadString(kSection, Key("TlsCa", i), QString()).trimmed()};
        // An address with all three names empty is left out and keeps the default files; for a
        // repeated address the later row wins.
        if (!port.isEmpty() && chosen != TlsFiles{})
            files.insert(port, chosen);
    }
    return files;
}

bool SaveNetPortTls(const QString& iniPath, const QStringList& ports, const QHash<QString, TlsFiles>& files)
{
    TmyIniFile ini(iniPath);
    if (!ini.loaded())
        return false;
    // Rows past the list are written with empty names, up to the kept Count.
    const int count = std::max<int>(ini.ReadInteger(kSection, kCount, 0), int(ports.size()));
    for (int i = 1; i <= count; ++i) {
        const TlsFiles chosen = i <= ports.size() ? files.value(ports[i - 1]) : TlsFiles{};
        ini.WriteString(kSection, Key("TlsCert", i), chosen.certificate);
        ini.WriteString(kSection, Key("TlsKey", i), chosen.key);
        ini.WriteString(kSection, Key("TlsCa", i), chosen.ca);
    }
    return ini.UpdateFile();
}

QString TlsFolderBeside(const QString& iniPath)
{
    return QFileInfo(iniPath).absoluteDir().filePath(QStringLiteral("tls"));
}

void UseNetPortTls(const QString& iniPath)
{
    // The folder is set and the table cleared before refilling, so addresses no longer in the
    // settings lose their files.
    SetTlsFolder(TlsFolderBeside(iniPath));
    ClearTlsFilesForAddresses();
    const QHash<QString, TlsFiles> files = LoadNetPortTls(iniPath);
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        SetTlsFilesFor(it.key(), it.value());
}
