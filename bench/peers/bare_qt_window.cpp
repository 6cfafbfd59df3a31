// A bare Qt Widgets window of the main window's default size (770 x 500),
// nothing in it: the yardstick for the start-up figures of
// scripts/bench-peers (launch to the first drawn window).

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("bare Qt window"));
    w.resize(770, 500);
    w.move(0, 0);
    w.show();
    return app.exec();
}
