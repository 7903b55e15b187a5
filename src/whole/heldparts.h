#pragma once
#include "tables/kktregister.h"

#include <QString>

// What of the register the window has got from somewhere, so that a write of "everything" never
// sends grids nobody filled (a fresh window's empty operators would wipe a shop's). A part is held
// when any of its rows was read from or written to the register, when its grid holds anything a
// fresh grid does not (typed or loaded), or when `loaded` says a file or a workbook filled it (a
// loaded table may well be empty).
TRegisterParts HeldParts(const TKktRegister& reg, const TRegisterParts& loaded);

// Every part that `parts` lacks.
TRegisterParts OtherParts(const TRegisterParts& parts);

// The parts' captions in quotes, in the parts' order: "\"Операторы\", \"Параметры GSM\"".
QString PartNames(const TRegisterParts& parts);

// "Записать всё в ККТ" when the window lacks `missing`: Да writes them as they stand (empty), Нет
// writes only the others, Отмена nothing.
QString UnheldPartsQuestion(const TRegisterParts& missing);
