#include "chartcsv.h"

#include <QDir>
#include <QSaveFile>
#include <QStringBuilder>

#include <algorithm>
#include <cmath>

namespace {

QString seriesRole(const TChartModel& chart, int index, const TChartCsvRoles& roles)
{
    const TChartSeries& s = chart.Series(index);
    if (!s.Title().isEmpty())
        return s.Title();
    if (roles.scopeLayout) {
        switch (index) {
        case 0: return QStringLiteral("CH1");
        case 2: return QStringLiteral("CH2");
        case 3: return roles.mathLabel;
        default: break;
        }
    } else if (index == 0) {
        return QStringLiteral("CH1");
    } else if (index == 1) {
        return QStringLiteral("CH2");
    }
    return s.Name();
}

// An axis title names the unit alone ("%Fs") or with its channel
// ("CH1 (mVac)"): the unit is what the brackets hold.
QString UnitOfTitle(const QString& title)
{
    const int open = title.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && title.endsWith(QLatin1Char(')')))
        return title.mid(open + 1, title.size() - open - 2).trimmed();
    return title.trimmed();
}

QString withUnit(const QString& name, const QString& title)
{
    const QString unit = UnitOfTitle(title);
    return unit.isEmpty() ? name : name % QLatin1Char('_') % unit;
}

QString field(const QString& text, QChar separator)
{
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') % QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) % QLatin1Char('"');
}

// Whether every series' x values are those of the longest one, as far as
// it goes.
bool sharedX(const TChartModel& chart, const QList<TChartCsvColumn>& columns, int longest)
{
    const std::vector<double>& ref = chart.Series(longest).XValues();
    for (const TChartCsvColumn& c : columns) {
        const std::vector<double>& x = chart.Series(c.series).XValues();
        if (!std::equal(x.begin(), x.end(), ref.begin()))
            return false;
    }
    return true;
}

} // namespace

QList<TChartCsvColumn> ChartCsvColumns(const TChartModel& chart, const TChartCsvRoles& roles)
{
    QList<TChartCsvColumn> out;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TChartSeries& s = chart.Series(i);
        if (!s.Active() || s.Count() == 0 || (roles.scopeLayout && i == 1))
            continue;
        const TChartAxis& axis = s.VertAxis() == TVertAxis::Right ? chart.RightAxis() : chart.LeftAxis();
        out.append({i, withUnit(seriesRole(chart, i, roles), axis.Title())});
    }
    return out;
}

QString ChartCsvXLabel(const TChartModel& chart)
{
    const QString title = chart.BottomAxis().Title().trimmed();
    if (title == QLatin1String("Hz"))
        return QStringLiteral("frequency_Hz");
    static const QStringList timeUnits{QStringLiteral("s"), QStringLiteral("ms"), QStringLiteral("µs"),
                                       QStringLiteral("us"), QStringLiteral("Sec"), QStringLiteral("sec")};
    if (timeUnits.contains(title))
        return QStringLiteral("time_") + title;
    return title.isEmpty() ? QStringLiteral("x") : title;
}

QChar ChartCsvSeparator(const QLocale& locale)
{
    return locale.decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

QString ChartCsvText(const TChartModel& chart, const TChartCsvRoles& roles, const QLocale& locale)
{
    QLocale loc = locale;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    const QChar sep = ChartCsvSeparator(loc);
    auto number = [&loc](double v) {
        return std::isfinite(v) ? loc.toString(v, 'g', QLocale::FloatingPointShortest) : QString();
    };

    const QList<TChartCsvColumn> columns = ChartCsvColumns(chart, roles);
    const QString xLabel = ChartCsvXLabel(chart);
    if (columns.isEmpty())
        return field(xLabel, sep) + QLatin1Char('\n');

    int longest = columns.first().series;
    for (const TChartCsvColumn& c : columns)
        if (chart.Series(c.series).Count() > chart.Series(longest).Count())
            longest = c.series;
    const int rows = chart.Series(longest).Count();
    const bool shared = sharedX(chart, columns, longest);

    QStringList cells;
    if (shared)
        cells << field(xLabel, sep);
    for (const TChartCsvColumn& c : columns) {
        if (!shared)
            cells << field(seriesRole(chart, c.series, roles) + QLatin1Char('_') + xLabel, sep);
        cells << field(c.label, sep);
    }
    QString text = cells.join(sep) + QLatin1Char('\n');
    text.reserve(text.size() + rows * (columns.size() + 1) * 12);

    const std::vector<double>& xs = chart.Series(longest).XValues();
    for (int i = 0; i < rows; ++i) {
        if (shared) {
            text += number(xs[std::size_t(i)]);
        }
        bool first = !shared;
        for (const TChartCsvColumn& c : columns) {
            const TChartSeries& s = chart.Series(c.series);
            const bool has = i < s.Count();
            if (!shared) {
                if (!first)
                    text += sep;
                if (has)
                    text += number(s.XValues()[std::size_t(i)]);
            }
            first = false;
            text += sep;
            if (has)
                text += number(s.YValues()[std::size_t(i)]);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void SaveChartCsvFile(const TChartModel& chart, const TChartCsvRoles& roles, const QString& fileName)
{
    auto fail = [&fileName](const QString& why) {
        throw EChartError(QStringLiteral("Cannot save the file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(fileName), why));
    };
    if (fileName.isEmpty())
        fail(QStringLiteral("no file name was given."));
    const QByteArray bytes = ChartCsvText(chart, roles, QLocale()).toUtf8();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        fail(why);
    }
    if (!file.commit())
        fail(file.errorString());
}
