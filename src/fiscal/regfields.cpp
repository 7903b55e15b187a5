/*
 * Turns a RegistrationData record into an ordered list of (key, value) text pairs, and turns such
 * keys back into the captions the registration window shows. RegistrationFields appends fixed keys
 * in a set order, and PutLines expands each array field into numbered keys.
 * RegistrationFieldCaption first tries an exact lookup in a static table. For a numbered key it
 * strips the trailing digits to find the base caption and then appends the line number. The two
 * functions share only the key spelling: the keys one produces are the keys the other is given.
 */
#include "fiscal/regfields.h"

#include <QHash>

namespace {

// Appends one pair per array element, with the key suffixed by the element's 1-based index; for
// "Adress" and N = 5 this gives Adress1 to Adress5 in array order.
template <size_t N>
void PutLines(QList<std::pair<QString, QString>>& out, const char* key, const std::array<QString, N>& lines)
{
    // N is the array's compile-time size, so the number of keys follows the RegistrationData
    // declaration rather than any constant here.
    for (size_t i = 0; i < N; ++i)
        out.append({QStringLiteral("%1%2").arg(QLatin1String(key)).arg(i + 1), lines[i]});
}

}  // namespace

// The order of these appends is the order of the returned list, and so the row order of anything
// built from it; numbers and flags become decimal text through QString::number.
QList<std::pair<QString, QString>> RegistrationFields(const RegistrationData& d)
{
    QList<std::pair<QString, QString>> fields;
    const auto put = [&fields](const char* key, const QString& value) { fields.append({QLatin1String(key), value}); };
    put("Registered", QString::number(d.Registered));
    put("SerialNumber", QString::number(d.SerialNumber));
    put("RegNum", QString::number(d.RegNum));
    put("InnUser", QString::number(d.InnUser));
    put("InnOFD", QString::number(d.InnOFD));
    put("ModeFlags", QString::number(d.ModeFlags));
    put("AgentFlags", QString::number(d.AgentFlags));
    put("TaxFlags", QString::number(d.TaxFlags));
    put("SetPrinter", QString::number(d.SetPrinter));
    put("AkcizGood", QString::number(d.AkcizGood));
    put("NameCassir", d.NameCassir);
    put("PosCassir", d.PosCassir);
    PutLines(fields, "NameUser", d.NameUser);
    PutLines(fields, "Adress", d.Adress);
    PutLines(fields, "Place", d.Place);
    PutLines(fields, "WebsiteFNS", d.WebsiteFNS);
    PutLines(fields, "EmailSender", d.EmailSender);
    PutLines(fields, "NameOFD", d.NameOFD);
    put("NumAuto", d.NumAuto);
    put("InnCassir", QString::number(d.InnCassir));
    return fields;
}

QString RegistrationFieldCaption(const QString& key)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("Registered"), QStringLiteral("Флаг регистрации")},
        {QStringLiteral("SerialNumber"), QStringLiteral("Серийный номер")},
        {QStringLiteral("RegNum"), QStringLiteral("Регистрационные номер")},
        {QStringLiteral("InnUser"), QStringLiteral("ИНН пользователя")},
        {QStringLiteral("InnOFD"), QStringLiteral("ИНН ОФД")},
        {QStringLiteral("ModeFlags"), QStringLiteral("Режим работы (сумма флагов)")},
        {QStringLiteral("AgentFlags"), QStringLiteral("Признаки агента (сумма флагов)")},
        {QStringLiteral("TaxFlags"), QStringLiteral("Системы налогообложения (сумма флагов)")},
        {QStringLiteral("SetPrinter"), QStringLiteral("Признак установки принтера в автомате")},
        {QStringLiteral("AkcizGood"), QStringLiteral("Признак подакцизного товара")},
        {QStringLiteral("NameCassir"), QStringLiteral("Имя кассира Г")},
        {QStringLiteral("PosCassir"), QStringLiteral("Должность кассира Г")},
        {QStringLiteral("NameUser"), QStringLiteral("Имя пользователя")},
        {QStringLiteral("Adress"), QStringLiteral("Адресс расчета")},
        {QStringLiteral("Place"), QStringLiteral("Место расчета")},
        {QStringLiteral("WebsiteFNS"), QStringLiteral("Адрес сайта ФНС")},
        {QStringLiteral("EmailSender"), QStringLiteral("Электронный адрес отправителя")},
        {QStringLiteral("NameOFD"), QStringLiteral("Наименование ОФД")},
        {QStringLiteral("NumAuto"), QStringLiteral("Номер автомата")},
        {QStringLiteral("InnCassir"), QStringLiteral("ИНН кассира Г")},
    };
    // The exact match comes first, so a plain key such as "InnCassir" is found whole and never
    // reaches the digit stripping.
    if (const auto whole = captions.constFind(key); whole != captions.constEnd())
        return *whole;
    // A line of a multi-line field: the key and the line's number.
    qsizetype digits = key.size();
    // Walks back over trailing digits; for "Adress12" it stops at digits = 6, giving the base
    // "Adress" and the line "12".
    while (digits > 0 && key[digits - 1].isDigit())
        --digits;
    const QString caption = captions.value(key.left(digits));
    // Empty when the base has no caption, or when nothing was stripped; "Foo" and an all-digit key
    // such as "12" (base "") both return empty.
    if (caption.isEmpty() || digits == key.size())
        return {};
    return QStringLiteral("%1, строка %2").arg(caption, key.mid(digits));
}
