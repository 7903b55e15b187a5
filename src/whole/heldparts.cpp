/*
 * Works out which parts of the register the window holds, and words them for messages. Every
 * function walks TableId 0 to kPartCount-1 in order, so names come out in part order and
 * UnheldPartsQuestion lists parts as PartNames does.
 */
#include "whole/heldparts.h"

#include "tables/maintenance.h"

#include <QStringList>

namespace {

bool AnyRowKnown(const TKnownRows& known, int rows)
{
    // Rows are numbered from 1 up to the part's size, both ends included.
    for (int row = 1; row <= rows; ++row)
        if (known.IsKnown(row))
            return true;
    return false;
}

}  // namespace

TRegisterParts HeldParts(const TKktRegister& reg, const TRegisterParts& loaded)
{
    TRegisterParts held = loaded;
    for (int i = 0; i < kPartCount; ++i) {
        const TableId id = TableId(i);
        // A loaded part stays held even when it is empty; any other part joins only when one of
        // its rows is known or its grid holds data.
        if (!held.Has(id) && (AnyRowKnown(reg.Known(id), TableDef(id).size) || HoldsData(id, reg.Grid(id))))
            held.Add(id);
    }
    return held;
}

TRegisterParts OtherParts(const TRegisterParts& parts)
{
    TRegisterParts other;
    for (int i = 0; i < kPartCount; ++i)
        if (!parts.Has(TableId(i)))
            other.Add(TableId(i));
    return other;
}

QString PartNames(const TRegisterParts& parts)
{
    QStringList names;
    for (int i = 0; i < kPartCount; ++i)
        if (parts.Has(TableId(i)))
            names << QStringLiteral("\"%1\"").arg(TableDef(TableId(i)).caption);
    return names.join(QStringLiteral(", "));
}

QString UnheldPartsQuestion(const TRegisterParts& missing)
{
    return QStringLiteral("Внимание!\r\nЭтого окно не получало ни из ККТ, ни из файла: %1.\r\n"
                          "Записать и это в ККТ как есть (пустым)?\r\n"
                          "Да - записать всё, Нет - всё, кроме этого, Отмена - ничего не записывать.")
        .arg(PartNames(missing));
}
