/*
 * Stores the goods table in a sectioned key/value file with one section per row, "ТОВАР_#1" to
 * "ТОВАР_#kGoodsCount", each holding kGoodsFields keys. Saving always writes exactly kGoodsCount
 * sections. Loading always produces exactly kGoodsCount rows and fills missing keys from
 * GoodsDbDefaultRow.
 */
#include "files/goodsdb.h"

#include "text/myinifile.h"

namespace {

const QString kSectionPrefix = QStringLiteral("ТОВАР_#");

// Key k carries goods column k + 1 whatever it is called: "Тип шрифта" carries the barcode and
// "Штрих-код" the marking sign. Files in use rely on exactly this assignment.
const std::array<QString, kGoodsFields> kKeys = {
    QStringLiteral("Наименование"), QStringLiteral("Тип шрифта"), QStringLiteral("Штрих-код"),
    QStringLiteral("Цена"),         QStringLiteral("Отдел/Услуга"),
};

}  // namespace

TGoodsRow GoodsDbDefaultRow()
{
    // The load defaults per field are an empty name, "Узкий", an empty value, price "0.00" and
    // "0".
    return {QString(), QStringLiteral("Узкий"), QString(), QStringLiteral("0.00"), QStringLiteral("0")};
}

bool SaveGoodsDbFile(const QString& fileName, const TGoodsTable& goods, QString* error)
{
    TmyIniFile ini(fileName);
    if (!ini.loaded()) {
        if (error)
            *error = QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(fileName, ini.errorString());
        return false;
    }
    // Sections are numbered from 1, unlike the configuration file. A table with 3 rows fills
    // sections 1 to 3 and writes default-constructed rows into the rest. Rows past kGoodsCount are
    // not written.
    for (int r = 1; r <= kGoodsCount; ++r) {
        const QString section = kSectionPrefix + QString::number(r);
        const TGoodsRow row = r <= int(goods.size()) ? goods[r - 1] : TGoodsRow{};
        for (int k = 0; k < kGoodsFields; ++k)
            ini.WriteString(section, kKeys[k], row[k]);
    }
    if (!ini.UpdateFile()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, ini.errorString());
        return false;
    }
    return true;
}

bool LoadGoodsDbFile(const QString& fileName, TGoodsTable& goods, QString* error)
{
    const TmyIniFile ini(fileName);
    if (!ini.loaded()) {
        if (error)
            *error = QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(fileName, ini.errorString());
        return false;
    }
    const TGoodsRow defaults = GoodsDbDefaultRow();
    // The result is built apart and moved in whole, so the size goods had before does not matter.
    TGoodsTable loaded(kGoodsCount);
    for (int r = 1; r <= kGoodsCount; ++r) {
        const QString section = kSectionPrefix + QString::number(r);
        for (int k = 0; k < kGoodsFields; ++k)
            loaded[r - 1][k] = ini.ReadString(section, kKeys[k], defaults[k]);
    }
    goods = std::move(loaded);
    return true;
}
