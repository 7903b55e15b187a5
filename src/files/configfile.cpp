/*
 * Saves and loads the configuration snapshot TConfig to and from a sectioned key/value file
 * through TmyIniFile. One walk, ForEachConfigKey, lists every section, key and snapshot field, so
 * saving and loading share the same names and order. Saving reads the file first, writes each
 * walked key into it and then writes the file back. Loading reads each walked key into its field,
 * and a key that is absent yields the walk's default.
 */
#include "files/configfile.h"

#include "text/myinifile.h"

namespace {

// This is the load default for every field without a font default.
const QString kEmpty;

const QString kGsmSection = QStringLiteral("GSM");
const QString kAgentSection = QStringLiteral("CFGKKT_ПАРАМЕТРЫ_АГЕНТА");
const QString kFactorySection = QStringLiteral("CFGKKT_ПАРАМЕТРЫ_ПРЕДПРИЯТИЯ");
const QString kStationSection = QStringLiteral("CFGKKT_ПАРАМЕТРЫ_СТАНЦИИ");

// The key names are fixed by the file format; they do not name the column a key carries (the goods
// key "Тип Шрифта" carries the barcode column). Files in use rely on exactly this assignment.
const std::array<QString, 8> kOperKeys = {
    QStringLiteral("Должность"),         QStringLiteral("Шрифт должности"),
    QStringLiteral("Фамилия(Строка 1)"), QStringLiteral("Шрифт Фамилии(Строка 1)"),
    QStringLiteral("Фамилия(Строка 2)"), QStringLiteral("Шрифт Фамилии(Строка 2)"),
    QStringLiteral("Пароль"),            QStringLiteral("ИНН Кассира"),
};
// Flags the operator fields that hold a font. On load, a missing key in those positions falls back
// to kDefaultFont; here that means positions 1, 3 and 5.
const std::array<bool, 8> kOperFont = {false, true, false, true, false, true, false, false};

const std::array<QString, 5> kGoodsKeys = {
    QStringLiteral("Наименование"), QStringLiteral("Тип Шрифта"), QStringLiteral("Штрих-код"),
    QStringLiteral("Цена"),         QStringLiteral("Отдел/Услуга"),
};
const std::array<QString, 5> kSectionKeys = {
    QStringLiteral("Наименование отдела/услуги"), QStringLiteral("Тип Шрифта Наименования"),
    QStringLiteral("Признак ПР(Значение)"),       QStringLiteral("Признак ПР(Наименование)"),
    QStringLiteral("Система налогообложения"),
};
// Small "ш" here, unlike the goods key.
const std::array<QString, 2> kClicheKeys = {QStringLiteral("Наименование"), QStringLiteral("Тип шрифта")};

const std::array<QString, 7> kGsmKeys = {
    QStringLiteral("IP сервера ОФД"),
    QStringLiteral("Имя сервера ОФД"),
    QStringLiteral("Порт сервера ОФД"),
    QStringLiteral("PIN-код сим карты"),
    QStringLiteral("APN строка для подключения к Internet"),
    QStringLiteral("Логин для подключения к Internet"),
    QStringLiteral("Пароль для подключения к Internet"),
};

// The address keys have no blank before "#", the operator-name keys have one.
const std::array<QString, 11> kAgentKeyStems = {
    QStringLiteral("Телефон Поставщика"),
    QStringLiteral("Телефон Платежного Агента"),
    QStringLiteral("Телефон Оператора По Приему Платежей"),
    QStringLiteral("Телефон Оператора Перевода"),
    QStringLiteral("Адрес Оператора Перевода (Строка#1)"),
    QStringLiteral("Адрес Оператора Перевода (Строка#2)"),
    QStringLiteral("Адрес Оператора Перевода (Строка#3)"),
    QStringLiteral("Адрес Оператора Перевода (Строка#4)"),
    QStringLiteral("Наименование Оператора Перевода (Строка #1)"),
    QStringLiteral("Наименование Оператора Перевода (Строка #2)"),
    QStringLiteral("Операция Платежного Агента"),
};

// Every key of the file in the order a save into a new file writes it:
// f(section, key, field, default). Agent entries without a key name are skipped.
template <class C, class F>
void ForEachConfigKey(C& config, F&& f)
{
    // Element i of arrParam is stored under the i-th GSM key. Elements past the seventh get an
    // empty key from GetGsmParamKey and are neither saved nor loaded.
    for (int i = 0; i < int(config.Gsm.arrParam.size()); ++i) {
        const QString key = GetGsmParamKey(i);
        if (!key.isEmpty())
            f(kGsmSection, key, config.Gsm.arrParam[i], kEmpty);
    }
    auto& v = config.CfgVaro;
    for (int n = 0; n < int(v.Oper.size()); ++n) {
        // The key arrays are indexed by field position, so Fields must give no more entries than
        // the matching array holds.
        const auto fields = Fields(v.Oper[n]);
        // The first operator field lives in its own section with "_#" in the name; the others do
        // not have it. For operator 2 that is "CFGKKT_ОПЕРАТОР_#2" for field 0 and
        // "CFGKKT_ОПЕРАТОР2" for fields 1 to 7.
        f(QStringLiteral("CFGKKT_ОПЕРАТОР_#") + QString::number(n), kOperKeys[0], *fields[0], kEmpty);
        const QString section = QStringLiteral("CFGKKT_ОПЕРАТОР") + QString::number(n);
        for (size_t k = 1; k < fields.size(); ++k)
            f(section, kOperKeys[k], *fields[k], kOperFont[k] ? kDefaultFont : kEmpty);
    }
    const QString goodsPrefix = QStringLiteral("CFGKKT_ТОВАР_#");
    // Goods sections are numbered from 0 here, so the first row is "CFGKKT_ТОВАР_#0". Field 1
    // loads with kDefaultFont when its key is missing.
    for (int n = 0; n < int(v.PredmRasch.size()); ++n) {
        const QString section = goodsPrefix + QString::number(n);
        const auto fields = Fields(v.PredmRasch[n]);
        for (size_t k = 0; k < fields.size(); ++k)
            f(section, kGoodsKeys[k], *fields[k], k == 1 ? kDefaultFont : kEmpty);
    }
    for (int n = 0; n < int(v.RpiznPredmRasch.size()); ++n) {
        const QString section = QStringLiteral("CFGKKT_ПРИЗНАК_ПР_#") + QString::number(n);
        const auto fields = Fields(v.RpiznPredmRasch[n]);
        for (size_t k = 0; k < fields.size(); ++k)
            f(section, kSectionKeys[k], *fields[k], k == 1 ? kDefaultFont : kEmpty);
    }
    for (int n = 0; n < int(v.Klishe.size()); ++n) {
        const QString section = QStringLiteral("CFGKKT_КЛИШЕ_СТРОКА_#") + QString::number(n);
        const auto fields = Fields(v.Klishe[n]);
        for (size_t k = 0; k < fields.size(); ++k)
            f(section, kClicheKeys[k], *fields[k], k == 1 ? kDefaultFont : kEmpty);
    }
    // Each agent entry gives two keys, a value and a font, built from the same stem. Entries past
    // the eleventh stem get empty keys and are skipped.
    for (int i = 0; i < int(v.Agent.size()); ++i) {
        const QString valueKey = GetAgentValueKey(i);
        if (!valueKey.isEmpty())
            f(kAgentSection, valueKey, v.Agent[i].Value, kEmpty);
        const QString fontKey = GetAgentFontKey(i);
        if (!fontKey.isEmpty())
            f(kAgentSection, fontKey, v.Agent[i].fontValue, kDefaultFont);
    }
    // Both keys of enterprise n share one section and differ only by the trailing number. For n =
    // 1 they are "Предприятие #1" and "ИНН #1".
    for (int n = 0; n < int(v.Factory.size()); ++n) {
        f(kFactorySection, QStringLiteral("Предприятие #") + QString::number(n), v.Factory[n].Name, kEmpty);
        f(kFactorySection, QStringLiteral("ИНН #") + QString::number(n), v.Factory[n].INN, kEmpty);
    }
    for (int n = 0; n < int(v.Station.size()); ++n)
        f(kStationSection, QStringLiteral("Станция #") + QString::number(n), v.Station[n].Name, kEmpty);
}

// A null error pointer means the caller does not want the message.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

}  // namespace

QString GetGsmParamKey(int i)
{
    // Returns an empty string out of range, which ForEachConfigKey treats as "no key".
    return i >= 0 && i < int(kGsmKeys.size()) ? kGsmKeys[i] : QString();
}

QString GetAgentValueKey(int i)
{
    // For example, i = 0 gives "Телефон Поставщика (Наименование)".
    return i >= 0 && i < int(kAgentKeyStems.size()) ? kAgentKeyStems[i] + QStringLiteral(" (Наименование)")
                                                     : QString();
}

QString GetAgentFontKey(int i)
{
    return i >= 0 && i < int(kAgentKeyStems.size()) ? kAgentKeyStems[i] + QStringLiteral(" (Тип Шрифта)")
                                                     : QString();
}

// The existing file must be readable first, so writing updates its contents instead of starting
// from nothing. The walk's default argument is ignored when saving.
bool SaveConfigFile(const QString& fileName, const TConfig& config, QString* error)
{
    TmyIniFile ini(fileName);
    if (!ini.loaded()) {
        SetError(error, QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(fileName, ini.errorString()));
        return false;
    }
    ForEachConfigKey(config, [&](const QString& section, const QString& key, const QString& field, const QString&) {
        // This only changes the in-memory copy. Nothing reaches the disk until UpdateFile
        // succeeds.
        ini.mWriteString(section, key, field);
    });
    if (!ini.UpdateFile()) {
        SetError(error, QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, ini.errorString()));
        return false;
    }
    return true;
}

// Every walked field is overwritten, with its default when the key is absent. A readable file with
// none of the keys therefore still returns true, with the snapshot reset to defaults.
bool LoadConfigFile(const QString& fileName, TConfig& config, QString* error)
{
    const TmyIniFile ini(fileName);
    if (!ini.loaded()) {
        SetError(error, QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(fileName, ini.errorString()));
        return false;
    }
    ForEachConfigKey(config, [&](const QString& section, const QString& key, QString& field, const QString& def) {
        field = ini.mReadString(section, key, def);
    });
    return true;
}
