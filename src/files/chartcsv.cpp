/*
 * Turns a chart model into CSV text. ChartCsvColumns picks the series to write for each layout and
 * labels them from the channel names and units in the axis titles. ChartCsvText then writes a
 * header and one row per point of the longest column. When every column shares that series' x
 * values, a single x column leads; otherwise each y column follows its own x column. The separator
 * follows the locale's decimal point, and SaveChartCsvFile writes the text as UTF-8, turning any
 * failure into an EChartError.
 */
#include "chartcsv.h"

#include "core/fileaccess.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringBuilder>

#include <algorithm>
#include <cmath>

namespace {

// A channel's name as the program's axis titles write it.
const QRegularExpression& channelToken()
{
    // The word boundaries keep "CH12" whole and find nothing inside "XCH1".
    static const QRegularExpression re(QStringLiteral("\\bCH\\d+\\b"));
    return re;
}

QStringList channelsIn(const QString& text)
{
    QStringList out;
    for (auto it = channelToken().globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

// The unit a part of an axis title names: what its (last) brackets hold, or
// a unit written alone ("CH1 dBV", "%Fs").
QString unitIn(const QString& part)
{
    // This takes the last bracketed group, which only non-bracket text may follow: "CH1 (mV) RMS"
    // gives "mV".
    static const QRegularExpression bracketed(QStringLiteral("\\(([^()]+)\\)[^()]*$"));
    const QRegularExpressionMatch m = bracketed.match(part);
    if (m.hasMatch())
        return m.captured(1).trimmed();
    static const QStringList units{QStringLiteral("%Fs"),  QStringLiteral("mVac"), QStringLiteral("mV"),
                                   QStringLiteral("V"),    QStringLiteral("dBV"),  QStringLiteral("dBu"),
                                   QStringLiteral("dBFS"), QStringLiteral("Hz")};
    // Only whole blank-separated words count, so "dBV," with a trailing comma gives no unit.
    for (const QString& word : part.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (units.contains(word))
            return word;
    return {};
}

QString withUnit(const QString& channel, const QString& unit)
{
    return unit.isEmpty() ? channel : channel % QLatin1Char('_') % unit;
}

const TChartAxis& valueAxis(const TChartModel& chart, const TChartSeries& s)
{
    // Any series not on the right axis reads the left one.
    return s.VertAxis() == TVertAxis::Right ? chart.RightAxis() : chart.LeftAxis();
}

// The channel (or math trace) a series stands for.
QString seriesRole(const TChartModel& chart, int index, const TChartCsvRoles& roles)
{
    const TChartSeries& s = chart.Series(index);
    // ChartCsvColumns leaves out series 1 in this layout; series 0, 2 and 3 are CH1, CH2 and the
    // math trace.
    if (roles.layout == TChartCsvLayout::Scope) {
        switch (index) {
        case 0: return QStringLiteral("CH1");
        case 2: return QStringLiteral("CH2");
        case 3: return roles.mathLabel;
        default: break;
        }
    } else if (roles.layout == TChartCsvLayout::Plain && index < 2) {
        const QString byPlace = index == 0 ? QStringLiteral("CH1") : QStringLiteral("CH2");
        // A chart of one channel (the FFT's separate CH2 chart) says which
        // one in its axis title.
        const QStringList named = channelsIn(valueAxis(chart, s).Title());
        // A lone series at index 0 whose axis names only "CH2" is labelled CH2. With more series,
        // or more than one channel in the title, its position decides.
        if (named.size() == 1 && named.first() != byPlace && chart.SeriesCount() == 1)
            return named.first();
        return byPlace;
    }
    // All remaining series, whatever the layout, use their title, or their name when the title is
    // empty.
    return s.Title().isEmpty() ? s.Name() : s.Title();
}

// The channel and unit an axis title names, for an XY chart's columns.
QString axisChannelLabel(const TChartAxis& axis, const QString& fallback)
{
    const QStringList named = channelsIn(axis.Title());
    const QString channel = named.isEmpty() ? fallback : named.first();
    // The unit is looked up for the channel found, so an axis titled "CH1 (V) / CH2 (dBV)" gives
    // "CH1_V".
    return withUnit(channel, ChartCsvUnit(axis.Title(), channel));
}

QString field(const QString& text, QChar separator)
{
    // A field is quoted only when it holds the separator, a quote or a line break, and inner
    // quotes are doubled: a"b becomes "a""b".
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
        // A shorter series only has to agree with the longest as far as it goes; the rows it lacks
        // are written as empty cells later.
        if (!std::equal(x.begin(), x.end(), ref.begin()))
            return false;
    }
    return true;
}

} // namespace

QString ChartCsvUnit(const QString& axisTitle, const QString& channel)
{
    QString first;
    // Each '/'-separated part is tried in turn. A part that names the channel and has a unit wins;
    // otherwise the first unit found in any part is used. For CH1, "CH1 / CH2 (dBV)" gives "dBV".
    for (const QString& part : axisTitle.split(QLatin1Char('/'))) {
        const QString unit = unitIn(part.trimmed());
        if (channelsIn(part).contains(channel)) {
            if (!unit.isEmpty())
                return unit;
        }
        if (first.isEmpty())
            first = unit;
    }
    return first;
}

QList<TChartCsvColumn> ChartCsvColumns(const TChartModel& chart, const TChartCsvRoles& roles)
{
    QList<TChartCsvColumn> out;
    const QString xLabel = ChartCsvXLabel(chart);
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TChartSeries& s = chart.Series(i);
        if (!s.Active() || s.Count() == 0)
            continue;
        // The scope layout leaves out series 1 and the XY layout its first two series; inactive or
        // empty series are skipped in every layout.
        if ((roles.layout == TChartCsvLayout::Scope && i == 1) || (roles.layout == TChartCsvLayout::XY && i < 2))
            continue;
        TChartCsvColumn c;
        c.series = i;
        if (roles.layout == TChartCsvLayout::XY) {
            // An XY column takes its channel and unit from the two axis titles, falling back to
            // "x" and "y" when a title names no channel.
            c.xLabel = axisChannelLabel(chart.BottomAxis(), QStringLiteral("x"));
            c.label = axisChannelLabel(valueAxis(chart, s), QStringLiteral("y"));
        } else {
            const QString role = seriesRole(chart, i, roles);
            c.label = withUnit(role, ChartCsvUnit(valueAxis(chart, s).Title(), role));
            // The column's own x header, e.g. "CH1_time_ms", is written only when the x values are
            // not shared.
            c.xLabel = role % QLatin1Char('_') % xLabel;
        }
        out.append(c);
    }
    return out;
}

QString ChartCsvXLabel(const TChartModel& chart)
{
    const QString title = chart.BottomAxis().Title().trimmed();
    // A bottom title of exactly "Hz", or one of the listed time units, becomes a descriptive
    // header ("ms" gives "time_ms"). Any other title is used as it stands, and an empty one
    // becomes "x".
    if (title == QLatin1String("Hz"))
        return QStringLiteral("frequency_Hz");
    static const QStringList timeUnits{QStringLiteral("s"),  QStringLiteral("ms"),  QStringLiteral("µs"),
                                       QStringLiteral("us"), QStringLiteral("Sec"), QStringLiteral("sec")};
    if (timeUnits.contains(title))
        return QStringLiteral("time_") + title;
    return title.isEmpty() ? QStringLiteral("x") : title;
}

QChar ChartCsvSeparator(const QLocale& locale)
{
    // A comma decimal point (de_DE writes 1,5) makes ';' the cell separator; any other locale uses
    // ','.
    return locale.decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

QString ChartCsvText(const TChartModel& chart, const TChartCsvRoles& roles, const QLocale& locale)
{
    QLocale loc = locale;
    // Only group separators are dropped, so numbers keep the locale's decimal point. Values that
    // are not finite become empty cells.
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    const QChar sep = ChartCsvSeparator(loc);
    auto number = [&loc](double v) {
        return std::isfinite(v) ? loc.toString(v, 'g', QLocale::FloatingPointShortest) : QString();
    };

    const QList<TChartCsvColumn> columns = ChartCsvColumns(chart, roles);
    const QString xLabel = ChartCsvXLabel(chart);
    // With no columns the file holds only the x header line.
    if (columns.isEmpty())
        return field(xLabel, sep) + QLatin1Char('\n');

    int longest = columns.first().series;
    for (const TChartCsvColumn& c : columns)
        if (chart.Series(c.series).Count() > chart.Series(longest).Count())
            longest = c.series;
    const int rows = chart.Series(longest).Count();
    // The XY layout never shares one x column, since each of its columns takes x from its own
    // series.
    const bool shared = roles.layout != TChartCsvLayout::XY && sharedX(chart, columns, longest);

    QStringList cells;
    if (shared)
        cells << field(xLabel, sep);
    for (const TChartCsvColumn& c : columns) {
        if (!shared)
            cells << field(c.xLabel, sep);
        cells << field(c.label, sep);
    }
    QString text = cells.join(sep) + QLatin1Char('\n');
    text.reserve(text.size() + rows * (columns.size() + 1) * 12);

    const std::vector<double>& xs = chart.Series(longest).XValues();
    for (int i = 0; i < rows; ++i) {
        if (shared) {
            text += number(xs[std::size_t(i)]);
        }
        // first says whether the next cell needs no separator before it. With a shared x column
        // the x value opens the row, so every y cell needs one. Without it, the first column's x
        // cell opens the row.
        bool first = !shared;
        for (const TChartCsvColumn& c : columns) {
            const TChartSeries& s = chart.Series(c.series);
            // A column shorter than the longest leaves its cells empty but still writes their
            // separators, so every row has as many cells as the header.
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
        throw EChartError(
            QStringLiteral("Cannot save the file \"%1\": %2").arg(QDir::toNativeSeparators(fileName), why));
    };
    // An empty name fails before anything is written, with the same message form as a write
    // failure.
    if (fileName.isEmpty())
        fail(QStringLiteral("no file name was given."));
    // QLocale() makes the separator and decimal point those of the current default locale.
    const QString why = WriteWholeFile(fileName, ChartCsvText(chart, roles, QLocale()).toUtf8());
    if (!why.isEmpty())
        fail(why);
}
