// Writes the chart file fuzzer's seed corpus: one small real chart file per
// window chart. Usage: chart_seed_writer <folder>
// (the committed seeds live in tests/chart/corpus).

#include "chart/chartfile.h"
#include "chartsamples.h"

#include <QDir>
#include <QTextStream>

#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: chart_seed_writer <folder>\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const auto extension = [](TChartKind kind) {
        switch (kind) {
        case TChartKind::AnalyserChart: return "qvs";
        case TChartKind::ChartFFT:
        case TChartKind::ChartFFT2: return "qvf";
        case TChartKind::ChartPhase: return "qvx";
        case TChartKind::ChartYT: return "qvy";
        case TChartKind::Chart1: break;
        }
        return "tee";
    };
    try {
        for (TChartKind kind : AllChartKinds()) {
            TChartModel chart;
            FillSampleChart(chart, kind, 12);
            const QString name = ChartKindName(kind).toLower() + QLatin1Char('.') + extension(kind);
            SaveChartFile(chart, dir.filePath(name));
        }
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << '\n';
        return 1;
    }
    return 0;
}
