#pragma once
// The application object. Its notify() is the one place where an error that a
// handler raised and did not catch ends up: the handler has ended, the error
// is shown in the default error box, and the program goes on. Creating it
// installs the real dialogs (ui/dialogs.h) and the drivers' settings panels
// (ui/driverpanels.h).

#include "core/guarded.h"

#include <QApplication>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
