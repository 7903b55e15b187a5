#pragma once
#include <QFile>
#include <QTemporaryDir>

// Every program a test or a benchmark runs, in this process or as a child, keeps its settings and its
// history in folders of this run, never in the user's own (~/.config, ~/.local/share). A test that wants
// other folders sets them itself. The Windows programs are given theirs on the command line.
class TOwnFolders {
public:
    TOwnFolders()
    {
#ifndef Q_OS_WIN
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
#endif
    }

private:
    QTemporaryDir m_dir;
};
