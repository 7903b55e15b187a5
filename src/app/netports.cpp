#include "app/netports.h"

#include "text/myinifile.h"
#include "link/portlist.h"

#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("NET_PORTS");
const QString kCount = QStringLiteral("Count");

QString PortKey(int i)
{
    return QStringLiteral("Port%1").arg(i);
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
    const int count = ini.ReadInteger(kSection, kCount, 0);
    for (int i = 1; i <= count; ++i) {
        const QString port = ini.ReadString(kSection, PortKey(i), QString()).trimmed();
        if (!port.isEmpty() && PortNameProblem(port).isEmpty() && !ports.contains(port))
            ports << port;
    }
    return ports;
}

bool SaveNetPorts(const QString& iniPath, const QStringList& ports)
{
    TmyIniFile ini(iniPath);
    if (!ini.loaded())
        return false;
    const int before = ini.ReadInteger(kSection, kCount, 0);
    ini.WriteInteger(kSection, kCount, int32_t(ports.size()));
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
