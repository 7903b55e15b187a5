/*
 * Turns a row's cells into compact JSON array text and back, puts cells into a grid from column 1
 * on, and gives the texts that lists show for a row or a part.
 */
#include "history/historyrow.h"

#include <QJsonArray>
#include <QJsonDocument>

QString RowValueText(const QStringList& cells)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(cells)).toJson(QJsonDocument::Compact));
}

std::optional<QStringList> RowValueCells(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Malformed text or a non-array gives nullopt, which RowValueShown shows as unknown.
    if (!doc.isArray())
        return std::nullopt;
    QStringList cells;
    // Any element that is not a string reads as an empty text.
    for (const QJsonValue& v : doc.array())
        cells << v.toString();
    return cells;
}

void PutRowCells(TGridData& grid, int row, const QStringList& cells)
{
    for (int col = 0; col < cells.size(); ++col)
        grid.SetCell(col + 1, row, cells[col]);
}

QString RowValueShown(const std::optional<QStringList>& cells)
{
    return cells ? cells->join(QStringLiteral(" | ")) : QStringLiteral("(не известно)");
}

QString HistoryPartName(TableId part)
{
    return TableDef(part).caption;
}
