// Pictures of the scope chart as the scope window sets it up, for looking at
// the axes by eye: ten divisions of the time axis, 1-2-5 steps on the value
// axes with both ends labelled, line widths at a device-pixel ratio of 2.
//
// Usage: chart_pictures <folder>   (writes PNG files into the folder)

#include "chart/chartfactory.h"
#include "chart/chartpainter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace {

struct Picture {
    const char* file;
    float screenSeconds; // as the timebase table has it
    double increment;
    double ch1Range, ch2Range; // the channels' +-ranges
    qreal dpr;
};

void fill(TChartModel& chart, double maximum, double ch1Range, double ch2Range)
{
    const int n = 2000;
    for (int k : {0, 2})
        chart.Series(k).Clear();
    for (int i = 0; i < n; ++i) {
        const double t = maximum * i / (n - 1);
        const double phase = 2 * M_PI * 3.0 * i / (n - 1); // three periods on the screen
        chart.Series(0).AddXY(t, 0.7 * ch1Range * std::sin(phase));
        chart.Series(2).AddXY(t, 0.5 * ch2Range * std::cos(phase));
    }
    chart.Series(1).Clear();
    chart.Series(1).AddXY(0, 0.2 * ch1Range);
    chart.Series(1).AddXY(maximum, 0.2 * ch1Range);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_pictures <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // 520 x 390 is the chart of the scope window at 770 x 500.
    const QSize size(520, 390);
    const Picture pictures[] = {
        {"scope-50us.png", 0.0005f, 5, 100, 100, 1},
        {"scope-10us.png", 0.0001f, 1, 50, 283, 1},
        {"scope-1ms.png", 0.01f, 1, 5, 1, 1},
        {"scope-100us-dpr2.png", 0.001f, 0.1, 100, 283, 2},
    };
    for (const Picture& pic : pictures) {
        TChartModel chart;
        SetupChart(chart, TChartKind::AnalyserChart);
        const bool ms = double(pic.screenSeconds) >= 0.001;
        const double maximum = double(pic.screenSeconds) * (ms ? 1e3 : 1e6);
        chart.BottomAxis().SetIncrement(pic.increment);
        chart.BottomAxis().SetMaximum(maximum);
        chart.BottomAxis().SetTitle(ms ? QStringLiteral("ms") : QStringLiteral("µs"));
        // As the scope's range list sets a channel: -v .. v, increment v / 20.
        chart.LeftAxis().SetMinMax(-pic.ch1Range, pic.ch1Range);
        chart.LeftAxis().SetIncrement(pic.ch1Range / 20);
        chart.RightAxis().SetMinMax(-pic.ch2Range, pic.ch2Range);
        chart.RightAxis().SetIncrement(pic.ch2Range / 20);
        fill(chart, maximum, pic.ch1Range, pic.ch2Range);
        QImage image(size * pic.dpr, QImage::Format_RGB32);
        image.setDevicePixelRatio(pic.dpr);
        {
            QPainter p(&image);
            TChartPainter painter;
            painter.Paint(p, chart, QRect(QPoint(0, 0), size));
        }
        const QString name = dir.filePath(QString::fromLatin1(pic.file));
        if (!image.save(name)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
        std::printf("%s\n", qPrintable(name));
    }
    return 0;
}
