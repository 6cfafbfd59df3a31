#pragma once
// main() for a test of the layers below the user interface: a core
// application object (an event loop and timers, no GUI toolkit) and masked
// floating-point exceptions, as in the program. Message boxes reach no
// dialog here: a test installs a DialogRecorder, or the text goes to the
// standard error output (core/notices.h).

#include "core/fpu.h"

#include <QCoreApplication>
#include <QTest>

#define DURADIR_CORE_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        MaskFloatingPointExceptions();                                                                                 \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
