#pragma once
#include "link/kktsearch.h"

#include <QList>
#include <QStringList>

// What a search for the shop's registers found nowhere: one line per reason ("молчит ...",
// "не открывается: ..."), naming every port it holds for, so that many missing ports stay a few
// lines. Empty when every port answered.
QStringList SearchMisses(const QList<KktPortReport>& reports);
