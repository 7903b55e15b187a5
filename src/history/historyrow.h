#pragma once
#include "tables/griddata.h"
#include "tables/tabledefs.h"

#include <QString>
#include <QStringList>
#include <optional>

// A row's cells as the history keeps them: a JSON array of texts, so any text survives whole.
QString RowValueText(const QStringList& cells);
std::optional<QStringList> RowValueCells(const QString& text);

// Puts the cells back where TRunBook::RowCells took them from: the columns after the fixed one.
void PutRowCells(TGridData& grid, int row, const QStringList& cells);

// A row as a person reads it in a list: the cells joined by " | ", "(не известно)" when unknown.
QString RowValueShown(const std::optional<QStringList>& cells);

// The part's name in the history's lists: the caption of its tab, or "Параметры GSM".
QString HistoryPartName(TableId part);
