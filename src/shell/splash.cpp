/*
 * Builds a fixed-size, frameless splash window with its own black-and-white look, centres it on
 * the primary screen and paints it at once. It is shown before the program's loop runs. The
 * picture is drawn entirely in paintEvent, with a text label at the foot.
 */
#include "splash.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <cmath>

TTSplashScreenForm::TTSplashScreenForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TSplashScreenForm"));
    setFixedSize(440, 316);
    // The plain look: its own palette and style, untouched by the program's.
    if (QStyle* plain = QStyleFactory::create(QStringLiteral("Fusion")))
        setStyle(plain);
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    // No margins except 8 pixels at the bottom, plus a stretch above, so the label sits at the
    // foot below the painted picture.
    column->setContentsMargins(0, 0, 0, 8);
    column->addStretch(1);
    lbInfo = new QLabel(QStringLiteral("Please wait..."), this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setAlignment(Qt::AlignCenter);
    lbInfo->setPalette(pal);
    column->addWidget(lbInfo);
}

void TTSplashScreenForm::ShowNow()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Moves the window so the two centres meet. On a 1920x1040 area at 0,0, center gives
        // (959,519) and the window's is (219,157), so the window goes to (740,362).
        move(area.center() - rect().center());
    }
    show();
    // Drawn once: by the window system's first request when it has come
    // (offscreen it has), else at once.
    QApplication::processEvents();
    // paintEvent sets painted_; repaint paints at once when processEvents delivered no paint
    // request.
    if (!painted_)
        repaint();
}

void TTSplashScreenForm::paintEvent(QPaintEvent*)
{
    // The picture: the program's name over two traces on a graticule.
    painted_ = true;
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRect screen(40, 70, 360, 180);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    // Draws a graticule of 10 by 8 divisions. With integer division, vertical lines fall every 36
    // pixels and horizontal ones at 0, 22, 45, 67 and so on.
    for (int i = 0; i <= 10; ++i)
        p.drawLine(screen.left() + i * screen.width() / 10, screen.top(), screen.left() + i * screen.width() / 10,
                   screen.bottom());
    for (int i = 0; i <= 8; ++i)
        p.drawLine(screen.left(), screen.top() + i * screen.height() / 8, screen.right(),
                   screen.top() + i * screen.height() / 8);
    p.setRenderHint(QPainter::Antialiasing);
    auto trace = [&](double amplitude, double phase, const QColor& colour) {
        QPainterPath path;
        for (int x = 0; x <= screen.width(); ++x) {
            const double y = screen.center().y()
                             - amplitude * screen.height() / 2 * std::sin(2 * M_PI * 2.5 * x / screen.width() + phase);
            if (x == 0)
                path.moveTo(screen.left() + x, y);
            else
                path.lineTo(screen.left() + x, y);
        }
        p.setPen(QPen(colour, 2));
        p.drawPath(path);
    };
    trace(0.8, 0, QColor(0x80, 0xFF, 0xFF));
    // Half the first trace's amplitude, a quarter period ahead.
    trace(0.4, M_PI / 2, QColor(0x00, 0xFF, 0x80));
    QFont title = font();
    title.setPointSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title band runs from 10 to 66, ending above the graticule at 70.
    p.drawText(QRect(0, 10, width(), 56), Qt::AlignCenter, QStringLiteral("Duradir"));
}
