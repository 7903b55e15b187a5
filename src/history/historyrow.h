#pragma once
#include "tables/tabledefs.h"

#include <QString>
#include <QStringList>
#include <optional>

// A row's cells as the history keeps them: a JSON array of texts, so any text survives whole.
QString RowValueText(const QStringList& cells);
std::optional<QStringList> RowValueCells(const QString& text);

// A row as a person reads it in a list: the cells joined by " | ", "(не известно)" when unknown.
QString RowValueShown(const std::optional<QStringList>& cells);

// The part's name in the history's lists: the caption of its tab, or "Параметры GSM".
QString HistoryPartName(TableId part);
