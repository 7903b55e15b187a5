/*
 * Runs all tests under a QCoreApplication, with a TOwnFolders alive throughout.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "ownfolders.h"

int main(int argc, char** argv)
{
    const TOwnFolders folders;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
