#pragma once
#include "link/kktlink.h"

#include <QString>

// One register command's result in words, with the port and speed it used; when the line itself
// failed, it points to "Найти ККТ". For the main window's status bar.
QString KktResultText(const KktCommandReport& report);

// Where a command went, for the user: "ttyUSB0, 19200 бод", or the address alone for raw TCP, whose
// speed is the device server's whatever the settings say.
QString LinkPlaceText(const KktLinkArgs& link);

// The command's name as the user knows it ("Запрос состояния ККТ", ...).
QString KktCommandName(char command);
