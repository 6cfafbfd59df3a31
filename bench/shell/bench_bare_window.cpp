// The yardstick of the start-up benchmark: a bare Qt Widgets window of the
// main window's size (770x500), nothing in it. It says "first paint" as the
// program does under DURADIR_FIRST_PAINT_PROBE (once the first paint event
// has been handled, at the next event in line) and ends. bench_startup
// launches it beside the program, the runs interleaved, and compares.

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {

class TBareWindow : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        const bool handled = QWidget::event(e);
        if (e->type() == QEvent::Paint && !painted_) {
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
    window.resize(770, 500);
    window.show();
    return QApplication::exec();
}
