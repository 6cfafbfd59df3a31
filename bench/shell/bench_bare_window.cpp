// The yardstick of the start-up benchmark: a bare Qt Widgets window of the
// main window's size (770x500), nothing in it. It says "first paint" as the
// program does under DURADIR_FIRST_PAINT_PROBE (once the first paint event
// has been handled, at the next event in line) and ends. bench_startup
// launches it beside the program, the runs interleaved, and compares. With
// --stay it stays open at the top left corner until it is closed or killed:
// scripts/bench-peers times it from outside.

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {

class TBareWindow : public QWidget {
public:
    bool stay = false;

protected:
    bool event(QEvent* e) override
    {
        const bool handled = QWidget::event(e);
        if (e->type() == QEvent::Paint && !painted_ && !stay) {
            painted_ = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::printf("first paint\n");
                    std::fflush(stdout);
                    QApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return handled;
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TBareWindow window;
    window.stay = QApplication::arguments().contains(QStringLiteral("--stay"));
    window.setWindowTitle(QStringLiteral("bare Qt window"));
    window.resize(770, 500);
    if (window.stay)
        window.move(0, 0);
    window.show();
    return QApplication::exec();
}
