#pragma once
// The generator's settings without a window: the keys of the frequency
// entry, what Enter makes of the typed text, the spin steps and the level.
// The generator window snapshots its display and the sample-rate box as text
// and applies what these return.

#include <QString>
#include <Qt>

#include <optional>

// Virtual-key codes the frequency entry knows.
inline constexpr int VkBack = 8;
inline constexpr int VkReturn = 13;
inline constexpr int VkEscape = 27;
inline constexpr int VkDelete = 46;
inline constexpr int VkDigit0 = 48;  // .. 57: the digit keys of the main row
inline constexpr int VkNumpad0 = 96; // .. 105: the keypad's digits

// The most digits the entry takes; Enter limits the value anyway.
inline constexpr int FrequencyEntryMaxDigits = 6;

// The frequency display's text when the window is made and when the settings
// hold none.
inline const QString DefaultFrequencyText = QStringLiteral("1000");

// The virtual-key code of a released key: the digits of the main row by the
// key's place on the keyboard whatever the shift state (the X11/Wayland key
// code, 10 .. 19 for 1 .. 9 and 0, when the platform gives one), the
// keypad's digits, Backspace, Enter (either), Esc and Delete; 0 for any
// other key.
int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);

// What one key does to the text typed so far.
enum class TEntryKeyEffect {
    None,   // not a key of the entry: the text stays
    Edited, // the text changed (or would have, had it not been full or empty)
    Accept, // Enter: AcceptFrequencyEntry follows
    Leave,  // Esc: entry mode ends, the text stays shown, the tone keeps its frequency
};
struct TEntryKeyResult {
    QString text;
    TEntryKeyEffect effect = TEntryKeyEffect::None;
};
TEntryKeyResult FrequencyEntryKey(const QString& text, int keyCode);

// The highest frequency the generator plays at the sample rate given as
// text: the highest frequency below half the rate that the spin steps reach
// (10 to 90 Hz in tens, 100 to 900 Hz in hundreds, then whole kilohertz):
// 23000 Hz at 48000 Hz, 22000 at 44100. A tone at exactly half the rate
// would be sampled at the same two points of every period, at a level set
// by its phase. None when the rate cannot be read or no step value lies
// below half of it.
std::optional<int> HighestToneFrequency(const QString& sampleRateText);

// Enter: an empty text becomes "100"; read as a number, a value above
// HighestToneFrequency becomes that frequency, one below 10 becomes "10"
// (so does any value at a rate without a highest frequency); either number
// unreadable gives the input error and the text as it is.
struct TFrequencyEntry {
    QString text;                 // what the display and the settings take
    bool inputError = false;      // "Error frequency input. Only numeric values."
    std::optional<int> frequency; // the tone's new frequency; none: it keeps its own
};
TFrequencyEntry AcceptFrequencyEntry(const QString& typed, const QString& sampleRateText);

// The text read as a whole number (decimal, optional sign, blanks around).
std::optional<long long> ReadWholeNumber(const QString& text);
// The text as a frequency the tone can play: a whole number of at least 1 Hz.
std::optional<int> PlayableFrequency(const QString& text);

// One spin step from f at the sample rate given as text; none when nothing
// happens. Down: nothing at 10 Hz and below, else 1000, 100 or 10 less above
// 1000, 100 and 10. Up: nothing from HighestToneFrequency on or when it has
// none, else 1000, 100 or 10 more from 1000, from 100 and below 100, never
// beyond HighestToneFrequency.
std::optional<int> SteppedFrequency(int f, const QString& sampleRateText, bool up);

// The level track bar's range and ticks.
inline constexpr int GeneratorLevelMinimum = -60;
inline constexpr int GeneratorLevelMaximum = 0;
inline constexpr int GeneratorLevelTicks = 5;

// The caption of the on/off button for a level: text id 500 ("Sine "), the
// level in whole decibels and "dB": "Sine -6dB".
QString SineCaption(int levelDb);
