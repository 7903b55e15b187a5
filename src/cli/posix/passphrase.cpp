/*
 * Reads a passphrase from the controlling terminal on POSIX systems, turning echo off for the read
 * and putting back the saved settings afterwards.
 */
#include "cli/passphrase.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

std::optional<QByteArray> ReadPassphraseFromTerminal(const QString& prompt)
{
    // /dev/tty is opened instead of standard input, so the call fails when the process has no
    // controlling terminal.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    const QByteArray text = prompt.toUtf8();
    (void)!::write(tty, text.constData(), size_t(text.size()));
    termios before{};
    const bool terminal = ::tcgetattr(tty, &before) == 0;
    if (terminal) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL keeps the newline echoed, so the cursor still moves on after Enter.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    char c = 0;
    bool ended = false;
    while (::read(tty, &c, 1) == 1) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line.append(c);
    }
    if (terminal)
        ::tcsetattr(tty, TCSAFLUSH, &before);
    ::close(tty);
    // End of input with nothing read gives nullopt. A bare Enter gives an empty passphrase.
    if (!ended && line.isEmpty())
        return std::nullopt;
    // A trailing carriage return is dropped.
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}
