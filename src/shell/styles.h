#pragma once
// The program's visual styles: "Silver" (light, neutral), "Jet" (dark, low
// glare with amber accents, for dim labs and studios), "Sterling" (cool blue
// grey with navy accents) and "Turquoise Gray". Each is Qt's Fusion style
// with a palette and a small style sheet of its own, applied to the whole
// application. The style index cycles through the first three.
//
// The style never recolours what a control colours itself: a control's own
// style sheet (SetControlColours, SetControlStyle, SetPanelColour) wins over
// the application's palette and style sheet. (A palette set on a widget does
// not: the application's style sheet polishes it away.) The application
// style sheets therefore only dress the menu bar, menus, status bar, group boxes
// and tool tips.

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>

class QPalette;
class QWidget;

enum TStyleIndex : std::uint8_t { StyleSilver = 0, StyleJet = 1, StyleSterling = 2 };

// "Silver", "Jet", "Sterling", "Turquoise Gray".
const QStringList& StyleNames();

// A style's caption in the Style menu: its name with a mnemonic of its own
// (one that "Next style" and the other styles do not use, in English and
// German). Empty for an index outside the list.
QString StyleMenuCaption(int index);

// The next style of the cycle: 0 after 2 or more, else one more.
std::uint8_t NextStyleIndex(std::uint8_t styleIndex);

// Applies a style by name to the whole application. Returns false, and
// leaves the current style, for a name the program does not carry; when Qt
// cannot make the Fusion style, an error box says so.
bool ApplyStyle(const QString& name);

// The same without the style's sheet (none is left): Fusion and the
// palette only. The
// start-up's first look: a style sheet is matched against every widget as
// it is made and drawn, which would slow the first picture down; the stored
// style follows, sheet and all, once the main window has been drawn.
bool ApplyStyleWithoutSheet(const QString& name);

// The style step of the "Style" command: when advance is true the index
// moves on (NextStyleIndex); then the style of the index is applied, where
// an index outside 0..3 applies none and leaves the current one (3,
// "Turquoise Gray", is chosen from the Style menu; the cycle skips it). Returns the
// (new) index. The caller stores it and writes the settings file.
std::uint8_t SetStyleByIndex(std::uint8_t styleIndex, bool advance);

// The name of the style last applied ("" before the first).
QString CurrentStyleName();

// A style's palette (an empty palette for an unknown name).
QPalette StylePalette(const QString& name);

// Draws one control in a style of its own under every application style
// (the "Audio settings..." button is always "Turquoise Gray").
void SetControlStyle(QWidget* control, const QString& name);

// Gives a control its own background and text colour under every style. An
// invalid colour leaves that part to the style.
void SetControlColours(QWidget* control, const QColor& background, const QColor& text = QColor());
