#include "tonesettings.h"

#include "acquisition/generatortone.h"
#include "core/localenum.h"
#include "core/uitext.h"

#include <algorithm>
#include <climits>

namespace {

// X11 and Wayland key codes of the main row's digit keys: 10 is "1" .. 18 is
// "9", 19 is "0" (the evdev codes plus 8).
constexpr quint32 ScanCodeDigit1 = 10;
constexpr quint32 ScanCodeDigit0 = 19;

} // namespace

int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? VkNumpad0 : VkDigit0) + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Backspace: return VkBack;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VkReturn;
    case Qt::Key_Escape: return VkEscape;
    case Qt::Key_Delete: return VkDelete;
    default: break;
    }
    // A shifted digit key gives its symbol ("!", "\"", ...) as the key; its
    // place on the keyboard still says which digit it is.
    if (!keypad && nativeScanCode >= ScanCodeDigit1 && nativeScanCode <= ScanCodeDigit0)
        return VkDigit0 + static_cast<int>((nativeScanCode - ScanCodeDigit1 + 1) % 10);
    return 0;
}

TEntryKeyResult FrequencyEntryKey(const QString& text, int keyCode)
{
    TEntryKeyResult r{text, TEntryKeyEffect::Edited};
    int digit = -1;
    if (keyCode >= VkDigit0 && keyCode <= VkDigit0 + 9)
        digit = keyCode - VkDigit0;
    else if (keyCode >= VkNumpad0 && keyCode <= VkNumpad0 + 9)
        digit = keyCode - VkNumpad0;
    if (digit >= 0) {
        if (r.text.size() < FrequencyEntryMaxDigits)
            r.text += QChar(u'0' + digit);
        return r;
    }
    switch (keyCode) {
    case VkBack: r.text.chop(1); return r;
    case VkDelete: r.text.clear(); return r;
    case VkReturn: r.effect = TEntryKeyEffect::Accept; return r;
    case VkEscape: r.effect = TEntryKeyEffect::Leave; return r;
    default: r.effect = TEntryKeyEffect::None; return r;
    }
}

std::optional<long long> ReadWholeNumber(const QString& text)
{
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<int> PlayableFrequency(const QString& text)
{
    const std::optional<long long> v = ReadWholeNumber(text);
    if (!v || *v < 1 || *v > INT_MAX)
        return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<int> HighestToneFrequency(const QString& sampleRateText)
{
    const std::optional<long long> rate = ReadWholeNumber(sampleRateText);
    if (!rate)
        return std::nullopt;
    return HighestToneFrequencyAt(*rate);
}

TFrequencyEntry AcceptFrequencyEntry(const QString& typed, const QString& sampleRateText)
{
    TFrequencyEntry e;
    e.text = typed.isEmpty() ? QStringLiteral("100") : typed;
    const std::optional<double> v = ParseLocaleNumber(e.text);
    const std::optional<long long> rate = ReadWholeNumber(sampleRateText);
    if (v && rate) {
        const std::optional<int> highest = HighestToneFrequency(sampleRateText);
        if (!highest || *v > *highest)
            e.text = highest ? FormatLocaleInteger(*highest) : QStringLiteral("10");
        if (*v < 10.0)
            e.text = QStringLiteral("10");
    } else {
        e.inputError = true;
    }
    // After an input error the text is taken unchecked; a text that is no
    // frequency the tone can play leaves the tone at its own.
    e.frequency = PlayableFrequency(e.text);
    return e;
}

std::optional<int> SteppedFrequency(int f, const QString& sampleRateText, bool up)
{
    if (!up) {
        if (f <= 10)
            return std::nullopt;
        if (f > 1000)
            return f - 1000;
        if (f > 100)
            return f - 100;
        return f - 10;
    }
    const std::optional<int> highest = HighestToneFrequency(sampleRateText);
    if (!highest || f >= *highest)
        return std::nullopt;
    const long long step = f >= 1000 ? 1000 : (f >= 100 ? 100 : 10);
    // A step that would pass the highest frequency ends there: at half the
    // rate and above a tone has no steady level or sounds at its mirror
    // frequency.
    return static_cast<int>(std::min(static_cast<long long>(f) + step, static_cast<long long>(*highest)));
}

QString SineCaption(int levelDb)
{
    return GetUIText(QStringLiteral("Sine "), 500) + FormatLocaleInteger(levelDb) + QStringLiteral("dB");
}
