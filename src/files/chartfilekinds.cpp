/*
 * Maps between the four file kinds and the three things that can pick one: a position in the Open
 * filter, a file name's extension, and the title of a loaded chart. ViewerModeForKind then turns
 * the chosen kind into the viewer's two display flags. Where both a name and content are known,
 * the extension decides and the title is the fallback.
 */
#include "chartfilekinds.h"

#include "chart/chartfactory.h"

#include <QFileInfo>

TViewerMode ViewerModeForKind(TChartFileKind kind)
{
    TViewerMode mode;
    // Only Scope sets the scope view and only FFT the logarithmic view; Logger and XY leave both
    // flags false.
    mode.boScopeView = kind == TChartFileKind::Scope;
    mode.boXlogView = kind == TChartFileKind::FFT;
    return mode;
}

TChartFileKind ChartFileKindAt(int filterIndex)
{
    // Casting a value outside 0..3 would give an enum value with no enumerator, so for example -1
    // or 4 gives Scope.
    if (filterIndex < 0 || filterIndex >= kChartFileKindCount)
        return TChartFileKind::Scope;
    // This relies on the enumerator values 0..3 following the order of the entries in kOpenFilter.
    return static_cast<TChartFileKind>(filterIndex);
}

std::optional<TChartFileKind> ChartFileKindOfExtension(const QString& fileName)
{
    // suffix() is the text after the last dot, so "a_2.qvf" gives "qvf". Lowercasing it lets
    // ".QVS" match.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("qvs"))
        return TChartFileKind::Scope;
    if (suffix == QLatin1String("qvf"))
        return TChartFileKind::FFT;
    if (suffix == QLatin1String("qvy"))
        return TChartFileKind::Logger;
    if (suffix == QLatin1String("qvx"))
        return TChartFileKind::XY;
    return std::nullopt;
}

TChartFileKind ChartFileKindOfName(const QString& fileName)
{
    return ChartFileKindOfExtension(fileName).value_or(TChartFileKind::XY);
}

TChartFileKind ChartFileKindOfContent(const TChartModel& chart)
{
    const QString& title = chart.Title();
    if (title == ChartKindTitle(TChartKind::AnalyserChart))
        return TChartFileKind::Scope;
    if (title == ChartKindTitle(TChartKind::ChartFFT))
        return TChartFileKind::FFT;
    if (title == ChartKindTitle(TChartKind::ChartYT))
        return TChartFileKind::Logger;
    return TChartFileKind::XY;
}

TChartFileKind ChartFileKindOfFile(const QString& fileName, const TChartModel& content)
{
    // value_or takes a value, so ChartFileKindOfContent runs even when the extension alone decides
    // the kind.
    return ChartFileKindOfExtension(fileName).value_or(ChartFileKindOfContent(content));
}
