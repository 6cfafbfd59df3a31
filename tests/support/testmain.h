#pragma once
// main() for a test of the windows: the program's own application object (so that
// the default error box path is the real one) and masked floating-point
// exceptions, as in the program.

#include "core/fpu.h"
#include "ui/application.h"

#include <QTest>

#define DURADIR_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        MaskFloatingPointExceptions();                                                                                 \
        TApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
