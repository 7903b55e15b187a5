#pragma once
#include "link/kktlink.h"

#include <QString>
#include <functional>

// What the main window's status bar says, result after result. A single command's result is told
// as it comes. A run of many commands (a table, the whole register) is told once, at its end: each
// of its commands' "выполнено" would call the run done while it goes on. A command that fails within
// a run is told at once, and stays as the run's result: it says what the link found.
class TRunStatus {
public:
    // Where the words go (the status bar); nothing is told while unset.
    std::function<void(const QString& text)> show;

    // Every command of the session's link.
    void Command(const KktCommandReport& report);
    // A result that is no command's (a workbook saved, a file loaded).
    void Tell(const QString& text) const;

    // A run of many commands through `link` begins.
    void Begin(const KktLinkArgs& link);
    // The run ended with `message` (a message box text: a stop, a failure, or the words of success).
    // Told on one line with the port and speed, unless a failed command of the run was told already.
    void End(const QString& message, bool failed);
    bool Running() const { return m_running; }

private:
    KktLinkArgs m_link;
    bool m_running = false;
    bool m_failureTold = false;
    int m_breaks = 0;  // commands of the run that bridged a broken connection
};

// A message box text on one line, ending with the port and speed it concerns:
// "Чтение прервано. Прочитано записей: 5 из 6000 (ttyUSB0, 115200 бод)."
QString RunStatusLine(const QString& message, const KktLinkArgs& link);
