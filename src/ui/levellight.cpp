#include "levellight.h"

#include <QString>
#include <QWidget>

void ShowLevel(QWidget* Indicator, double Value)
{
    SetPanelColour(Indicator, LevelColour(Value));
}

void SetPanelColour(QWidget* Panel, std::uint32_t Colour)
{
    if (!Panel)
        return;
    // A widget's own style sheet wins over the application's palette, style
    // and style sheet, so no visual style recolours the panel; its text stays
    // black on the bright colours under a dark style too.
    const QString sheet = QStringLiteral("background-color: #%1; color: #000000;").arg(Colour, 6, 16, QLatin1Char('0'));
    // Re-polishing is not free and the panels are set ten times a second;
    // only a change of colour touches the widget.
    if (Panel->styleSheet() != sheet)
        Panel->setStyleSheet(sheet);
}
