#include <QApplication>
#include <gtest/gtest.h>

#include "ownfolders.h"

int main(int argc, char** argv)
{
    // Real widgets without a display: the offscreen platform renders the same pixels.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const TOwnFolders folders;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
