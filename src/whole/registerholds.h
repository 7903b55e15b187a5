#pragma once
#include "tables/kktregister.h"

#include <QStringList>
#include <array>
#include <optional>

// Rows the register is known to hold now (put back by an undo, written or read by another program),
// brought into the window's register: a row the user has not edited shows the register's value; an
// edit not yet written (a marked row, or one typed or loaded and never sent) stays on screen, marked
// as differing from it.
class TRegisterHolds {
public:
    explicit TRegisterHolds(TKktRegister& reg) : m_reg(reg) {}
    void Row(TableId part, int row, const QStringList& cells);

private:
    TKktRegister& m_reg;
    // A start-up grid of each part met, made once: 6000 goods rows are not made again for each row.
    std::array<std::optional<TGridData>, kPartCount> m_fresh;
    std::array<std::optional<TGridData>, kPartCount> m_scratch;
};
