#pragma once
#include "link/kktlink.h"
#include "tables/griddata.h"
#include "tables/tabledefs.h"

// A value for every editable cell of one row that the table's rules allow, different per row.
void FillSampleRow(TableId id, TGridData& grid, int row);

// A goods item whose bytes include 0xFF on the wire: "я" in Windows-1251, and 9999999999999 begins
// with 0xFF little-endian. Both must reach the register's memory as they are.
KktGoodsItem ItemWithFfBytes();
