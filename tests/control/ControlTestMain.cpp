// The control needs a QApplication (it is a widget) and a registration
// store of its own: both are set up before any test runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir store;
    if (!store.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QDir(store.path()).absolutePath().toLocal8Bit());
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
