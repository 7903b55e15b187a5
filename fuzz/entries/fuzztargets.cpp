/*
 * Pairs each fuzz entry with its name in a static table that is built once on the first call and
 * is shared by every caller after that.
 */
#include "fuzzentries.h"

const std::vector<FuzzTarget>& FuzzTargets()
{
    static const std::vector<FuzzTarget> targets = {
        {"answers", FuzzAnswers},   {"goodsrequest", FuzzGoodsRequest},
        {"inifile", FuzzIniFile},   {"configfile", FuzzConfigFile},
        {"goodsdb", FuzzGoodsDb},   {"exchange1c", Fuzz1cdb},
        {"xls", FuzzXls},           {"xlsx", FuzzXlsx},
        {"scanner", FuzzScanner},   {"csv", FuzzCsv},
        {"simframes", FuzzSimFrames}, {"telnet", FuzzTelnet},
    };
    return targets;
}
