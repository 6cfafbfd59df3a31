#include "chartfilekinds.h"

#include <QFileInfo>

TViewerMode ViewerModeForKind(TChartFileKind kind)
{
    TViewerMode mode;
    mode.boScopeView = kind == TChartFileKind::Scope;
    mode.boXlogView = kind == TChartFileKind::FFT;
    return mode;
}

TChartFileKind ChartFileKindAt(int filterIndex)
{
    if (filterIndex < 0 || filterIndex >= kChartFileKindCount)
        return TChartFileKind::Scope;
    return static_cast<TChartFileKind>(filterIndex);
}

TChartFileKind ChartFileKindOfName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("qvs"))
        return TChartFileKind::Scope;
    if (suffix == QLatin1String("qvf"))
        return TChartFileKind::FFT;
    if (suffix == QLatin1String("qvy"))
        return TChartFileKind::Logger;
    return TChartFileKind::XY;
}
