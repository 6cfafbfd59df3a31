/*
 * Converts between user-interface text and numbers through a default QLocale whose group
 * separators are switched off in both directions, so parsing refuses them and formatting never
 * writes them; parsing accepts finite values only.
 */
#include "localenum.h"

#include <QLocale>
#include <cmath>

namespace {
QLocale userLocale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return loc;
}
} // namespace

std::optional<double> ParseLocaleNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = userLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString FormatLocaleNumber(double value, int decimals)
{
    // Round first, halves to even, so that the formatter's own rounding
    // (halves away from zero) never decides.
    if (std::isfinite(value) && decimals >= 0 && decimals <= 15) {
        const double scale = std::pow(10.0, decimals);
        const double scaled = value * scale;
        // Rounding happens here by the current rounding mode (halves to even by default): 0.125
        // with 2 decimals scales to 12.5 and becomes 12, giving "0.12" where the formatter alone
        // would give "0.13". At 9e15 and above the value is left to the formatter.
        if (std::abs(scaled) < 9.0e15)
            value = std::nearbyint(scaled) / scale;
    }
    return userLocale().toString(value, 'f', decimals);
}

QString FormatLocaleInteger(long long value)
{
    return userLocale().toString(value);
}
