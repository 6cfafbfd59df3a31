#include "styles.h"

#include "core/notices.h"

#include <QApplication>
#include <QIconEngine>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <array>
#include <iterator>

namespace {

const char* const CurrentStyleProperty = "duradirStyle";

struct TStyleLook {
    const char* name;
    // Palette: window, window text, base, alternate base, text, button,
    // button text, highlight, highlighted text, light, midlight, mid, dark,
    // shadow, link, disabled text, tool tip base, tool tip text.
    QRgb window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText;
    QRgb light, midlight, mid, dark, shadow, link, disabledText, toolTipBase, toolTipText;
    const char* sheet;
};

const std::array<TStyleLook, 4> Looks{{
    {"Silver",
     0xdcdde0,
     0x1b1b1f,
     0xffffff,
     0xf0f0f2,
     0x1b1b1f,
     0xe6e7ea,
     0x1b1b1f,
     0x5a7fa8,
     0xffffff,
     0xffffff,
     0xeeeeef,
     0xb4b5b9,
     0x8e8f94,
     0x4a4a4e,
     0x2a5db0,
     0x8a8b90,
     0xffffe1,
     0x1b1b1f,
     "QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6f6f8, stop:1 #d2d3d7);"
     " border-bottom: 1px solid #a9aaae; }"
     "QStatusBar { border-top: 1px solid #a9aaae; }"
     "QGroupBox { font-weight: bold; }"},
    {"Jet",
     0x202226,
     0xd0d3d8,
     0x15171a,
     0x1c1e22,
     0xd8dade,
     0x2b2e33,
     0xd0d3d8,
     0xb8781f,
     0x101010,
     0x3a3d43,
     0x32353a,
     0x26282c,
     0x131416,
     0x000000,
     0xe0a040,
     0x6b6f76,
     0x2b2e33,
     0xe0e0e0,
     "QMenuBar { background: #17191c; color: #d0d3d8; border-bottom: 1px solid #000000; }"
     "QMenuBar::item:selected { background: #b8781f; color: #101010; }"
     "QMenuBar::item:disabled { color: #5b5f66; }"
     "QMenu { border: 1px solid #3a3d43; }"
     "QStatusBar { background: #17191c; border-top: 1px solid #000000; }"
     "QToolTip { color: #e0e0e0; background: #2b2e33; border: 1px solid #5a5d63; }"},
    {"Sterling",
     0xb7c2cf,
     0x0f1e33,
     0xf2f5f8,
     0xe1e7ee,
     0x0f1e33,
     0xcad3de,
     0x0f1e33,
     0x1f4e84,
     0xffffff,
     0xeef2f6,
     0xd6dde6,
     0x8794a6,
     0x65728a,
     0x2c3442,
     0x1f4e84,
     0x6f7a89,
     0xf2f5f8,
     0x0f1e33,
     "QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #34587f, stop:1 #1f3b5e);"
     " color: #f2f5f9; }"
     "QMenuBar::item:selected { background: #4a6f9c; }"
     "QMenuBar::item:disabled { color: #8ea3bd; }"
     "QStatusBar { background: #1f3b5e; border-top: 1px solid #0f1e33; }"
     "QStatusBar QLabel { color: #f2f5f9; }"
     "QGroupBox { font-style: italic; }"},
    {"Turquoise Gray",
     0xd0d6d6,
     0x1d2a2a,
     0xf5f8f8,
     0xe4ebeb,
     0x1d2a2a,
     0x9cc5c3,
     0x0e2625,
     0x2f8f8a,
     0xffffff,
     0xd4ecea,
     0xb8d8d6,
     0x6f9996,
     0x4c7270,
     0x24393a,
     0x1f6f6b,
     0x7e8a8a,
     0xf5f8f8,
     0x1d2a2a,
     "QMenuBar { background: #5e8f8c; color: #ffffff; }"
     "QMenuBar::item:selected { background: #2f8f8a; }"
     "QMenuBar::item:disabled { color: #a9c4c2; }"
     "QStatusBar { background: #bcc6c6; border-top: 1px solid #6f9996; }"},
}};

const TStyleLook* findLook(const QString& name)
{
    for (const TStyleLook& look : Looks)
        if (name == QLatin1String(look.name))
            return &look;
    return nullptr;
}

QPalette paletteOf(const TStyleLook& l)
{
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, QRgb rgb) { p.setColor(role, QColor(rgb)); };
    set(QPalette::Window, l.window);
    set(QPalette::WindowText, l.windowText);
    set(QPalette::Base, l.base);
    set(QPalette::AlternateBase, l.alternateBase);
    set(QPalette::Text, l.text);
    set(QPalette::Button, l.button);
    set(QPalette::ButtonText, l.buttonText);
    set(QPalette::BrightText, 0xff4040);
    set(QPalette::Highlight, l.highlight);
    set(QPalette::HighlightedText, l.highlightedText);
    set(QPalette::Light, l.light);
    set(QPalette::Midlight, l.midlight);
    set(QPalette::Mid, l.mid);
    set(QPalette::Dark, l.dark);
    set(QPalette::Shadow, l.shadow);
    set(QPalette::Link, l.link);
    set(QPalette::LinkVisited, l.link);
    set(QPalette::ToolTipBase, l.toolTipBase);
    set(QPalette::ToolTipText, l.toolTipText);
    QColor placeholder(l.disabledText);
    p.setColor(QPalette::PlaceholderText, placeholder);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(l.disabledText));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(l.mid));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(l.light));
    return p;
}

// A checked button (a speed button held down: the trigger's + and -, a
// channel's Trigger, the yt logger's CH1/CH2 and Urms/Freq) in the style's
// highlight colour with its highlighted text, so that it stands out from an
// unchecked one at a glance; Fusion's own checked face is barely darker.
QString checkedButtonSheet(const TStyleLook& l)
{
    return QStringLiteral("QToolButton:checked, QPushButton:checked { background-color: %1; color: %2;"
                          " }")
        .arg(QColor(l.highlight).name(), QColor(l.highlightedText).name());
}

// A standard icon of the base style, read when it is first drawn or measured.
// The menu bar asks for its overflow button's icon as it is made, and the
// first picture read from the program's resources starts Qt's image readers,
// some milliseconds on the way to the main window's first picture, for a
// button that shows only when the menus do not fit.
class TIconOnFirstUse : public QIconEngine {
public:
    TIconOnFirstUse(const QProxyStyle* style, QStyle::StandardPixmap which)
        : style_(style)
        , which_(which)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Not asked of the base style: the button's size does not depend on it.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new TIconOnFirstUse(*this); }

private:
    QIcon& icon()
    {
        if (!read_) {
            read_ = true;
            const QStyle* base = style_ ? style_->baseStyle() : QApplication::style();
            icon_ = base->standardIcon(which_);
        }
        return icon_;
    }

    QPointer<const QProxyStyle> style_;
    QStyle::StandardPixmap which_;
    bool read_ = false;
    QIcon icon_;
};

// Fusion, with the menu bar's overflow icons read on first use.
class TProgramStyle : public QProxyStyle {
public:
    explicit TProgramStyle(QStyle* fusion)
        : QProxyStyle(fusion)
    {
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new TIconOnFirstUse(this, which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

// The Fusion style this program set. The application owns it and deletes it
// when another style takes its place.
QPointer<QStyle> g_fusion;

bool ensureFusion()
{
    if (g_fusion)
        return true;
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion)
        return false;
    auto* style = new TProgramStyle(fusion);
    QApplication::setStyle(style);
    g_fusion = style;
    return true;
}

} // namespace

const QStringList& StyleNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const TStyleLook& look : Looks)
            list.append(QString::fromLatin1(look.name));
        return list;
    }();
    return names;
}

QString StyleMenuCaption(int index)
{
    static const char* const captions[] = {"S&ilver", "&Jet", "S&terling", "T&urquoise Gray"};
    if (index < 0 || index >= int(std::size(captions)))
        return {};
    return QString::fromLatin1(captions[index]);
}

std::uint8_t NextStyleIndex(std::uint8_t styleIndex)
{
    return styleIndex >= StyleSterling ? std::uint8_t(StyleSilver) : std::uint8_t(styleIndex + 1);
}

namespace {

bool applyLook(const QString& name, bool withSheet)
{
    const TStyleLook* look = findLook(name);
    if (!look || !qApp)
        return false;
    if (!ensureFusion()) {
        MessageDlg(QStringLiteral("Unable to apply the style %1: the Fusion style of Qt is missing.").arg(name),
                   TMsgDlgType::Error, mbOK);
        return false;
    }
    QApplication::setPalette(paletteOf(*look));
    qApp->setStyleSheet(withSheet ? QString::fromLatin1(look->sheet) + checkedButtonSheet(*look) : QString());
    qApp->setProperty(CurrentStyleProperty, name);
    return true;
}

} // namespace

bool ApplyStyle(const QString& name)
{
    return applyLook(name, true);
}

bool ApplyStyleWithoutSheet(const QString& name)
{
    return applyLook(name, false);
}

std::uint8_t SetStyleByIndex(std::uint8_t styleIndex, bool advance)
{
    if (advance)
        styleIndex = NextStyleIndex(styleIndex);
    if (styleIndex < StyleNames().size())
        ApplyStyle(StyleNames()[styleIndex]);
    return styleIndex;
}

QString CurrentStyleName()
{
    return qApp ? qApp->property(CurrentStyleProperty).toString() : QString();
}

QPalette StylePalette(const QString& name)
{
    const TStyleLook* look = findLook(name);
    return look ? paletteOf(*look) : QPalette();
}

void SetControlStyle(QWidget* control, const QString& name)
{
    const TStyleLook* look = findLook(name);
    if (!control || !look)
        return;
    // The widget's own style sheet outlasts every change of the
    // application's palette and style sheet (a palette set on the widget
    // would not: the application's style sheet polishes it away).
    const QPalette p = paletteOf(*look);
    const QString sheet = QStringLiteral("background-color: %1; color: %2;"
                                         " selection-background-color: %3; selection-color: %4;")
                              .arg(p.color(QPalette::Button).name(), p.color(QPalette::ButtonText).name(),
                                   p.color(QPalette::Highlight).name(), p.color(QPalette::HighlightedText).name());
    if (control->styleSheet() != sheet)
        control->setStyleSheet(sheet);
}

void SetControlColours(QWidget* control, const QColor& background, const QColor& text)
{
    if (!control)
        return;
    // A widget's own style sheet wins over the application's palette and
    // style sheet. Colours alone keep the base style's drawing (bevels,
    // pressed state); only the colours change.
    QString sheet;
    if (background.isValid())
        sheet += QStringLiteral("background-color: %1;").arg(background.name());
    if (text.isValid())
        sheet += QStringLiteral("color: %1;").arg(text.name());
    if (control->styleSheet() != sheet)
        control->setStyleSheet(sheet);
}
