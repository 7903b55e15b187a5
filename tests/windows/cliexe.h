#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

struct CliExit {
    int code = -1;  // -1: it did not end within a minute
    QString out;
    QString err;
};

// Starts kkt-cli.exe as a user runs it: an empty settings file and a history of its own (unless
// `words` name one), 115200 baud, register number 1, then `words`.
inline void StartCliExe(QProcess& cli, const QStringList& words)
{
    static QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("ProgSett.ini"));
    QFile(settings).open(QIODevice::WriteOnly);
    QStringList own;
    if (!words.contains(QStringLiteral("--history")) && !words.contains(QStringLiteral("--no-history")))
        own = QStringList{QStringLiteral("--history"), QDir::toNativeSeparators(dir.filePath(QStringLiteral("history.sqlite")))};
    cli.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kkt-cli.exe")),
              QStringList{QStringLiteral("--settings"), settings, QStringLiteral("--speed"), QStringLiteral("115200"),
                          QStringLiteral("--number"), QStringLiteral("1")} +
                  own + words);
}

// The same, run to its end (a minute at most).
inline CliExit RunCliExe(const QStringList& words)
{
    QProcess cli;
    StartCliExe(cli, words);
    CliExit e;
    if (!cli.waitForFinished(60000))
        return e;
    e.code = cli.exitCode();
    e.out = QString::fromUtf8(cli.readAllStandardOutput());
    e.err = QString::fromUtf8(cli.readAllStandardError());
    return e;
}
