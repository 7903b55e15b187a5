/*
 * Builds the register with each part's start-up grid and no row known, and tells whether a set of
 * parts takes none.
 */
#include "tables/kktregister.h"

#include <algorithm>
#include <utility>

namespace {

template <size_t... I>
std::array<TKnownRows, kPartCount> NoneKnown(std::index_sequence<I...>)
{
    // One TKnownRows per part, each built from its own TableId.
    return {TKnownRows(TableId(I))...};
}

}  // namespace

TKktRegister::TKktRegister() : known(NoneKnown(std::make_index_sequence<kPartCount>()))
{
    for (int i = 0; i < kPartCount; ++i)
        grids[size_t(i)] = InitGrid(TableId(i));
}

bool TRegisterParts::Empty() const
{
    return std::none_of(has.begin(), has.end(), [](bool b) { return b; });
}
