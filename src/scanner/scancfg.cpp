/*
 * Reads and writes the scanner's model, port and speed under one INI section. It also lists the
 * choices offered for model and speed, and turns a stored configuration into a TScanner. Only the
 * Pavo model text turns the scanner on; any other model text leaves a default TScanner.
 * SameScanPort compares two port names by the device they resolve to.
 */
#include "scanner/scancfg.h"

#include "text/myinifile.h"
#include "link/portnames.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("CURRENT");
const QString kModelKey = QStringLiteral("ModelName");
const QString kPortKey = QStringLiteral("ComPort");
const QString kSpeedKey = QStringLiteral("SpeedPort");

}  // namespace

const QString kScanNoModel = QStringLiteral("Не использовать сканер");
const QString kScanModelPavo = QStringLiteral("Pavo (RS-232)");

QStringList ScanModelItems()
{
    return {kScanNoModel, kScanModelPavo};
}

QStringList ScanSpeeds()
{
    return {QStringLiteral("600"),   QStringLiteral("1200"),  QStringLiteral("2400"),
            QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}

TScanner ScannerFromCfg(const TScanCfg& cfg)
{
    TScanner s;
    // The model text is matched exactly, so a differently spelled name leaves the scanner off.
    if (cfg.ModelName == kScanModelPavo) {
        s.Model = TScanTypeDevice::Pavo;
        s.ComPort = cfg.ComPort;
        s.SpeedPort = cfg.SpeedPort;
        s.FlgON = true;
    }
    return s;
}

bool LoadScanCfg(const QString& path, TScanCfg& cfg)
{
    // cfg is reset first, so after a false return its fields are empty.
    cfg = {};
    // A missing file is created empty so the INI reader has something to load; if it cannot be
    // created, the load fails.
    if (!QFile::exists(path)) {
        QFile empty(path);
        if (!empty.open(QIODevice::WriteOnly))
            return false;
    }
    const TmyIniFile ini(path);
    if (!ini.loaded())
        return false;
    // Absent keys read as empty strings.
    cfg.ModelName = ini.mReadString(kSection, kModelKey, {});
    cfg.ComPort = ini.mReadString(kSection, kPortKey, {});
    cfg.SpeedPort = ini.mReadString(kSection, kSpeedKey, {});
    return true;
}

bool SaveScanCfg(const QString& path, const TScanCfg& cfg, QString* error)
{
    TmyIniFile ini(path);
    if (!ini.loaded()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    ini.WriteString(kSection, kModelKey, cfg.ModelName);
    ini.WriteString(kSection, kPortKey, cfg.ComPort);
    ini.WriteString(kSection, kSpeedKey, cfg.SpeedPort);
    // Values reach the disk only through UpdateFile; its error text goes to error when a pointer
    // is given.
    if (ini.UpdateFile())
        return true;
    if (error)
        *error = ini.errorString();
    return false;
}

bool SameScanPort(const QString& scanPort, const QString& kktPort)
{
    // An empty name never matches, not even another empty name.
    if (scanPort.isEmpty() || kktPort.isEmpty())
        return false;
    const auto device = [](const QString& name) {
        const QString path = ResolvePortPath(name);
        // canonicalFilePath follows links and is empty for a path that does not exist; in that
        // case the resolved path itself is compared.
        const QString target = QFileInfo(path).canonicalFilePath();
        return target.isEmpty() ? path : target;
    };
    return device(scanPort) == device(kktPort);
}
