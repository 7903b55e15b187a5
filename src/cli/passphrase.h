#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Shows `prompt` on the terminal and reads one line with echo off (posix/, win/). nullopt when the
// program has no terminal (a script, a pipe): a passphrase never comes from the command line or
// standard input.
std::optional<QByteArray> ReadPassphraseFromTerminal(const QString& prompt);
