#pragma once
// Numbers typed by the user and numbers shown use the user's locale decimal
// separator. These two helpers are the only place that converts between text
// and numbers for the user interface.

#include <QString>
#include <optional>

// Parses text typed by the user in the current default locale (QLocale()).
// Leading and trailing blanks are ignored; group separators, a second number,
// units or an empty text are rejected (std::nullopt). "inf" and "nan" are
// rejected too: a measuring instrument takes finite numbers only.
std::optional<double> ParseLocaleNumber(const QString& text);

// Formats a value with a fixed number of decimals in the current default
// locale, without group separators ("1234,50" under de_DE).
QString FormatLocaleNumber(double value, int decimals);

// Formats a whole number without group separators.
QString FormatLocaleInteger(long long value);
