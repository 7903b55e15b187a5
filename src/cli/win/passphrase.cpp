/*
 * Prompts on the console and reads one line with echo turned off, returning it as UTF-8. It opens
 * the console devices directly rather than the standard streams, switches echo off for the read,
 * and restores the console mode afterwards. It returns nothing when the console cannot be opened,
 * or when input ended before any character or newline arrived.
 */
#include "cli/passphrase.h"

#include <string>
#include <windows.h>

std::optional<QByteArray> ReadPassphraseFromTerminal(const QString& prompt)
{
    // "CONIN$" names the console's input buffer itself, so the prompt reads from the keyboard even
    // when standard input is redirected.
    const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Failing to open the output is not fatal: the prompt and the closing newline are then
    // skipped, but the read still happens.
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    const std::wstring text = prompt.toStdWString();
    DWORD written = 0;
    if (out != INVALID_HANDLE_VALUE)
        WriteConsoleW(out, text.c_str(), DWORD(text.size()), &written, nullptr);
    DWORD mode = 0;
    const bool console = GetConsoleMode(in, &mode);
    if (console)
        SetConsoleMode(in, (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    std::wstring line;
    wchar_t c = 0;
    DWORD got = 0;
    bool ended = false;
    // Reads one character per call and stops on a read error or a zero-length read. When the
    // handle is not a console the loop never runs, so the result is nullopt.
    while (console && ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1) {
        if (c == L'\n') {
            ended = true;
            break;
        }
        // Carriage returns are dropped, so the CR LF pair that Enter produces leaves just the
        // typed characters in line.
        if (c != L'\r')
            line += c;
    }
    // Puts back the saved mode so echo returns for later console input, whether the loop ended on
    // Enter or on failure.
    if (console)
        SetConsoleMode(in, mode);
    if (out != INVALID_HANDLE_VALUE) {
        // With echo off, the user's Enter moved no cursor, so a line break is written here to keep
        // later output off the prompt line.
        WriteConsoleW(out, L"\r\n", 2, &written, nullptr);
        CloseHandle(out);
    }
    CloseHandle(in);
    // An Enter on an empty line sets ended and returns an empty array. Only an input end with
    // nothing read gives nullopt.
    if (!ended && line.empty())
        return std::nullopt;
    return QString::fromStdWString(line).toUtf8();
}
