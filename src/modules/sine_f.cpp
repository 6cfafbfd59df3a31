/*
 * Shows a fixed-size generator window and passes the user's choices to the capture cycle and the
 * program state: the tone frequency goes to capture_.FSine, the slider level goes to
 * GeneratorGain, and the button's checked state goes to GeneratorOn. Frequency entry is a mode
 * that a click on the display switches on and off. Key releases reach EditFrequencyKey through an
 * event filter that showEvent installs on the platform window. A 250 ms timer runs only while the
 * window is shown and calls UpdateSineButton, so the button face follows ScopeRunning. Closing the
 * window switches the tone off, and each activation applies the slider's gain again.
 */
#include "sine_f.h"

#include "ui/spinbuttons.h"

#include "acquisition/capturecycle.h"
#include "acquisition/routing.h"
#include "core/uitext.h"
#include "core/notices.h"
#include "generatorcontrols.h"
#include "tonesettings.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QSignalBlocker>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// Segment colours of the display: white normally and green while entry mode is on, as set by
// SetEntryMode.
const QColor SegmentsNormal(255, 255, 255);
const QColor SegmentsEntry(0, 255, 0);

// The on/off button's face by state: dark grey and raised when off, bright
// green and pressed in while the tone plays, amber and pressed in while it
// waits for the scope to run.
QString sineButtonSheet(TSine1::TToneState state)
{
    // The Off face; the switch below replaces these colours for Playing and Waiting.
    const char* face = "rgb(72, 72, 72)";
    const char* text = "rgb(225, 225, 225)";
    const char* light = "rgb(130, 130, 130)";
    const char* dark = "rgb(30, 30, 30)";
    bool down = false;
    switch (state) {
    case TSine1::TToneState::Off: break;
    case TSine1::TToneState::Playing:
        face = "rgb(0, 175, 0)";
        text = "white";
        light = "rgb(120, 230, 120)";
        dark = "rgb(0, 70, 0)";
        down = true;
        break;
    case TSine1::TToneState::Waiting:
        face = "rgb(235, 160, 0)";
        text = "black";
        light = "rgb(255, 215, 120)";
        dark = "rgb(120, 75, 0)";
        down = true;
        break;
    }
    // The selector names the button's object name, so the sheet styles only buSine. A raised
    // button has light top-left and dark bottom-right borders. A pressed one swaps them and moves
    // the padding from 4/4 to 6 top-left and 2 bottom-right, which shifts the caption 2 px down
    // and right.
    return QStringLiteral("QPushButton#buSine { background-color: %1; color: %2; font-weight: bold;"
                          " border-style: solid; border-width: 3px; border-radius: 2px;"
                          " border-top-color: %3; border-left-color: %3;"
                          " border-bottom-color: %4; border-right-color: %4; %5 }")
        .arg(QLatin1String(face), QLatin1String(text), QLatin1String(down ? dark : light),
             QLatin1String(down ? light : dark),
             QLatin1String(down ? "padding-top: 6px; padding-left: 6px; padding-bottom: 2px; padding-right: 2px;"
                                : "padding: 4px;"));
}

// First caption line of the button; Off leaves the switch and falls through to "OFF".
QString stateWord(TSine1::TToneState state)
{
    switch (state) {
    case TSine1::TToneState::Playing: return QStringLiteral("PLAYING");
    case TSine1::TToneState::Waiting: return QStringLiteral("ON: scope stopped");
    case TSine1::TToneState::Off: break;
    }
    return QStringLiteral("OFF");
}

} // namespace

// The blockers keep the boxes from emitting index changes while they are refilled. cbOutput2 has
// "-" at index 0, so its indices run one above the positions in outputs. Both drop-down lists are
// made as wide as the widest name plus 30 px.
void TSine1::ListOutputs(const QStringList& outputs, const QStringList& chosen)
{
    const QSignalBlocker block1(cbOutput1);
    const QSignalBlocker block2(cbOutput2);
    cbOutput1->clear();
    cbOutput2->clear();
    cbOutput1->addItems(outputs);
    cbOutput2->addItem(QStringLiteral("-"));
    cbOutput2->addItems(outputs);
    int widest = 0;
    for (const QString& name : outputs)
        widest = std::max(widest, cbOutput1->fontMetrics().horizontalAdvance(name));
    cbOutput1->view()->setMinimumWidth(widest + 30);
    cbOutput2->view()->setMinimumWidth(widest + 30);
    // With no stored choice, cbOutput1 takes the first output. cbOutput2 takes index 2, which is
    // outputs[1], when there are two or more outputs, and otherwise the dash. Example: outputs {A,
    // B, C} gives A and B.
    if (chosen.isEmpty()) {
        cbOutput1->setCurrentIndex(outputs.isEmpty() ? -1 : 0);
        cbOutput2->setCurrentIndex(outputs.size() >= 2 ? 2 : 0);
        return;
    }
    // cbOutput2 gets the position plus one to step over the dash. With only one chosen output,
    // second is -1 and the box lands on index 0, the dash.
    cbOutput1->setCurrentIndex(RoutePosition(outputs, chosen.value(0)));
    const int second = chosen.size() >= 2 ? RoutePosition(outputs, chosen[1]) : -1;
    cbOutput2->setCurrentIndex(second + 1);
}

// The first box counts whenever it has a selection. The second counts only when it is not the dash
// and names a different output from the first. The result therefore has zero, one or two distinct
// names.
QStringList TSine1::ChosenOutputs() const
{
    QStringList chosen;
    if (cbOutput1->currentIndex() >= 0)
        chosen << cbOutput1->currentText();
    if (cbOutput2->currentIndex() > 0 && cbOutput2->currentText() != chosen.value(0))
        chosen << cbOutput2->currentText();
    return chosen;
}

TSine1::TSine1(TProgramState& state, TCaptureCycle& capture, QWidget* parent)
    : TModuleWindow(state, QStringLiteral("Sine1"), parent)
    , capture_(capture)
{
    setWindowTitle(QStringLiteral("Generator"));
    // A fixed border with only a close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // FormWidth and FormHeight fix the size, so the layout below must fit into it.
    setFixedSize(FormWidth, FormHeight);

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);

    // The display and its unit in one black box.
    auto* displayBox = new QFrame(central);
    displayBox->setObjectName(QStringLiteral("frDisplay"));
    displayBox->setFrameShape(QFrame::Box);
    displayBox->setAutoFillBackground(true);
    // Black background with white text; the same palette is reused for lbHz so the unit matches
    // the display.
    QPalette black = displayBox->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    displayBox->setPalette(black);
    auto* displayRow = new QHBoxLayout(displayBox);
    displayRow->setContentsMargins(1, 1, 6, 1);
    displayRow->setSpacing(2);
    rzLEDFrequenz = new TLEDDisplay(displayBox);
    rzLEDFrequenz->setObjectName(QStringLiteral("rzLEDFrequenz"));
    rzLEDFrequenz->setFrameShape(QFrame::NoFrame);
    rzLEDFrequenz->setCursor(Qt::PointingHandCursor);
    rzLEDFrequenz->setToolTip(QStringLiteral("Click to type a frequency in Hz, Enter to accept, Esc to leave"));
    displayRow->addWidget(rzLEDFrequenz, 1);
    lbHz = new QLabel(QStringLiteral("Hz"), displayBox);
    lbHz->setObjectName(QStringLiteral("lbHz"));
    QFont unitFont = lbHz->font();
    unitFont.setBold(true);
    unitFont.setPixelSize(16);
    lbHz->setFont(unitFont);
    lbHz->setPalette(black);
    lbHz->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    displayRow->addWidget(lbHz, 0, Qt::AlignBottom);
    grid->addWidget(displayBox, 0, 0);
    // Row stretches 3, 1, 1, 2 give the display the largest share of the height and the on/off
    // button the next largest.
    grid->setRowStretch(0, 3);

    RzSpinButtons1 = new TSpinButtons(Qt::Horizontal, central);
    RzSpinButtons1->setObjectName(QStringLiteral("RzSpinButtons1"));
    grid->addWidget(RzSpinButtons1, 1, 0);
    grid->setRowStretch(1, 1);

    tbNoiseVol = new QSlider(Qt::Horizontal, central);
    tbNoiseVol->setObjectName(QStringLiteral("tbNoiseVol"));
    // The initial -6 is replaced by the stored level in TakeStoredSettings or OpenBeside. Page
    // step equals the tick interval, so a page step moves exactly one tick.
    tbNoiseVol->setRange(GeneratorLevelMinimum, GeneratorLevelMaximum);
    tbNoiseVol->setValue(-6);
    tbNoiseVol->setTickInterval(GeneratorLevelTicks);
    tbNoiseVol->setTickPosition(QSlider::TicksBelow);
    tbNoiseVol->setPageStep(GeneratorLevelTicks);
    grid->addWidget(tbNoiseVol, 2, 0);
    grid->setRowStretch(2, 1);

    buSine = new QPushButton(central);
    buSine->setObjectName(QStringLiteral("buSine"));
    // Checkable: the checked state is the on/off value that ToneState and buSineClick read.
    buSine->setCheckable(true);
    QFont bold = buSine->font();
    bold.setBold(true);
    buSine->setFont(bold);
    buSine->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    buSine->setToolTip(QStringLiteral("Plays the tone on the chosen outputs of the interface while the scope runs"));
    grid->addWidget(buSine, 3, 0);
    grid->setRowStretch(3, 2);

    auto* outputs = new QHBoxLayout;
    outputs->setSpacing(4);
    auto* outLabel = new QLabel(GetUIText(QStringLiteral("Out"), 705), central);
    outputs->addWidget(outLabel);
    cbOutput1 = new QComboBox(central);
    cbOutput1->setObjectName(QStringLiteral("cbOutput1"));
    cbOutput2 = new QComboBox(central);
    cbOutput2->setObjectName(QStringLiteral("cbOutput2"));
    // Both boxes share their sizing and one handler. QComboBox::activated fires only on a user's
    // choice, so ListOutputs never reaches OutputsChosen. The callback may be unset and is tested
    // before the call.
    for (QComboBox* box : {cbOutput1, cbOutput2}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(4);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        outputs->addWidget(box, 1);
        connect(box, &QComboBox::activated, this, [this] {
            if (OutputsChosen)
                OutputsChosen(ChosenOutputs());
        });
    }
    cbOutput1->setToolTip(GetUIText(QStringLiteral("The output the tone plays on"), 706));
    cbOutput2->setToolTip(GetUIText(QStringLiteral("A second output for the tone, or none"), 707));
    grid->addLayout(outputs, 4, 0);

    setCentralWidget(central);

    // The scope's start and stop change what the button says; nothing tells
    // this window of them, so it looks while it is shown.
    stateWatch_ = new QTimer(this);
    // The poll rate at which a scope start or stop shows on the button.
    stateWatch_->setInterval(250);
    connect(stateWatch_, &QTimer::timeout, this, &TSine1::UpdateSineButton);

    connect(rzLEDFrequenz, &TLEDDisplay::Click, this, &TSine1::rzLEDFrequenzClick);
    connect(RzSpinButtons1, &TSpinButtons::DownClick, this, &TSine1::RzSpinButtons1DownLeftClick);
    connect(RzSpinButtons1, &TSpinButtons::UpClick, this, &TSine1::RzSpinButtons1UpRightClick);
    connect(tbNoiseVol, &QSlider::valueChanged, this, &TSine1::tbNoiseVolChange);
    connect(buSine, &QPushButton::clicked, this, &TSine1::buSineClick);
    // Gives the button its caption and face before the window is first shown.
    UpdateSineButton();
}

TSine1::~TSine1() = default;

void TSine1::TakeStoredSettings()
{
    // Setting the slider runs tbNoiseVolChange through valueChanged whenever the value changes,
    // which stores the level and the gain in the capture cycle.
    rzLEDFrequenz->SetText(State.GeneratorFrequencyText);
    tbNoiseVol->setValue(State.GeneratorLevel);
}

void TSine1::OpenBeside(const QWidget& mainWindow)
{
    rzLEDFrequenz->SetText(State.GeneratorFrequencyText);
    tbNoiseVol->setValue(State.GeneratorLevel);
    const QRect mainFrame = mainWindow.frameGeometry();
    // The frame's size: this window's own once it has been shown with a
    // frame, else the inside with the main window's frame around it.
    QSize frameSize = frameGeometry().size();
    // Before the first show, frameGeometry has no decoration and equals size(). In that case the
    // main window's frame margins are added. Example: main frame 820x630 around an inside of
    // 800x600 turns 230x272 into 250x302.
    if (frameSize == size()) {
        const QRect inside = mainWindow.geometry();
        frameSize += QSize(mainFrame.width() - inside.width(), mainFrame.height() - inside.height());
    }
    // Uses the screen under the main window's centre, falling back to the main window's own
    // screen. If neither exists, an empty rectangle tells BesidePosition not to clamp.
    QScreen* screen = QGuiApplication::screenAt(mainFrame.center());
    if (!screen)
        screen = mainWindow.screen();
    move(BesidePosition(mainFrame, frameSize, screen ? screen->availableGeometry() : QRect()));
    OpenWindow();
}

// QRect::right() and bottom() are one pixel inside the edge, hence the +1s. Example: main frame x
// 0..799, gap 8, so the candidate left is 808. A frame 250 wide ends at 1058, which fits a screen
// whose right is 1919, and the window goes right at the main window's top.
QPoint TSine1::BesidePosition(const QRect& mainFrame, const QSize& frameSize, const QRect& screen)
{
    const int w = frameSize.width(), h = frameSize.height();
    // The top at the main window's, moved up or down to stay on the screen.
    auto fitTop = [&](int top) {
        // The max keeps clamp's upper bound at or above its lower bound when the window is taller
        // than the screen; the top is then pinned to the screen's top.
        return screen.isEmpty() ? top : std::clamp(top, screen.top(), std::max(screen.top(), screen.bottom() + 1 - h));
    };
    auto fitLeft = [&](int left) {
        return screen.isEmpty() ? left
                                : std::clamp(left, screen.left(), std::max(screen.left(), screen.right() + 1 - w));
    };
    const int right = mainFrame.right() + 1 + BesideGap;
    // Without a screen the window always goes to the right.
    if (screen.isEmpty() || right + w <= screen.right() + 1)
        return {right, fitTop(mainFrame.top())};
    const int left = mainFrame.left() - BesideGap - w;
    if (left >= screen.left())
        return {left, fitTop(mainFrame.top())};
    const int below = mainFrame.bottom() + 1 + BesideGap;
    // Below and above, the window's right edge lines up with the main frame's right edge and is
    // then kept on the screen horizontally.
    if (below + h <= screen.bottom() + 1)
        return {fitLeft(mainFrame.right() + 1 - w), below};
    const int above = mainFrame.top() - BesideGap - h;
    if (above >= screen.top())
        return {fitLeft(mainFrame.right() + 1 - w), above};
    // Last resort: flush with the screen's right edge, at the main window's top as far as that
    // fits.
    return {fitLeft(screen.right() + 1 - w), fitTop(mainFrame.top())};
}

TSine1::TToneState TSine1::ToneState() const
{
    if (!buSine->isChecked())
        return TToneState::Off;
    // With no ScopeRunning callback installed, a checked button counts as playing.
    return !ScopeRunning || ScopeRunning() ? TToneState::Playing : TToneState::Waiting;
}

void TSine1::UpdateSineButton()
{
    const TToneState state = ToneState();
    const QString text = stateWord(state) + QLatin1Char('\n') + SineCaption(tbNoiseVol->value());
    // Text and sheet are compared first, so the 250 ms poll does not reset an unchanged caption or
    // restyle the button on every tick.
    if (buSine->text() != text)
        buSine->setText(text);
    const QString sheet = sineButtonSheet(state);
    if (buSine->styleSheet() != sheet)
        buSine->setStyleSheet(sheet);
}

// ---------------------------------------------------------------------------
// Frequency

void TSine1::SetEntryMode(bool on)
{
    entryMode_ = on;
    rzLEDFrequenz->SetSegmentColor(on ? SegmentsEntry : SegmentsNormal);
}

void TSine1::rzLEDFrequenzClick()
{
    // Entering clears the display so that typed digits start fresh. Leaving by a click accepts
    // nothing: the typed text stays shown, and the stored frequency and the tone are unchanged.
    if (!entryMode_) {
        rzLEDFrequenz->SetText(QString());
        SetEntryMode(true);
    } else {
        SetEntryMode(false);
    }
}

void TSine1::FormKeyUp(int key)
{
    EditFrequencyKey(key);
}

void TSine1::EditFrequencyKey(int key)
{
    if (!entryMode_)
        return;
    // FrequencyEntryKey takes the current text and the key and decides among four effects; only
    // Edited carries new text.
    const TEntryKeyResult r = FrequencyEntryKey(rzLEDFrequenz->Text(), key);
    switch (r.effect) {
    case TEntryKeyEffect::None: return;
    case TEntryKeyEffect::Edited: rzLEDFrequenz->SetText(r.text); return;
    case TEntryKeyEffect::Accept: AcceptEntry(); return;
    case TEntryKeyEffect::Leave: SetEntryMode(false); return;
    }
}

void TSine1::AcceptEntry()
{
    // With no SampleRateText callback, an empty rate text is passed. On an input error the message
    // appears, but the entry text is still shown and stored, and entry mode ends. The tone changes
    // only when a frequency came back.
    const TFrequencyEntry e =
        AcceptFrequencyEntry(rzLEDFrequenz->Text(), SampleRateText ? SampleRateText() : QString());
    if (e.inputError)
        MessageDlg(QStringLiteral("Error frequency input. Only numeric values."), TMsgDlgType::Error, mbOK);
    if (e.frequency)
        capture_.FSine.SetFrequency(static_cast<float>(*e.frequency));
    rzLEDFrequenz->SetText(e.text);
    State.GeneratorFrequencyText = e.text;
    SetEntryMode(false);
}

void TSine1::SetFrequency(int f)
{
    // The display, the stored text and the generator are set together, so a later step or reopen
    // starts from this value.
    const QString text = QString::number(f);
    rzLEDFrequenz->SetText(text);
    State.GeneratorFrequencyText = text;
    capture_.FSine.SetFrequency(static_cast<float>(f));
}

void TSine1::StepFrequency(bool up)
{
    // A display without a number (entry left before a digit was typed)
    // steps from the frequency last set.
    std::optional<int> f = PlayableFrequency(rzLEDFrequenz->Text());
    if (!f)
        f = PlayableFrequency(State.GeneratorFrequencyText);
    if (!f)
        return;
    // When SteppedFrequency yields no value, the frequency stays as it is.
    if (const std::optional<int> next = SteppedFrequency(*f, SampleRateText ? SampleRateText() : QString(), up))
        SetFrequency(*next);
}

void TSine1::RzSpinButtons1DownLeftClick()
{
    StepFrequency(false);
}

void TSine1::RzSpinButtons1UpRightClick()
{
    StepFrequency(true);
}

// ---------------------------------------------------------------------------
// Level and on/off

void TSine1::tbNoiseVolChange()
{
    const int level = tbNoiseVol->value();
    State.GeneratorLevel = level;
    // Relaxed order is enough here: only the gain value itself is handed to the other thread, with
    // no other data ordered against it.
    capture_.GeneratorGain.store(GeneratorGainFor(level), std::memory_order_relaxed);
    UpdateSineButton();
}

void TSine1::buSineClick()
{
    // The tone switch follows the button's checked state.
    capture_.GeneratorOn.store(buSine->isChecked(), std::memory_order_relaxed);
    UpdateSineButton();
    // Processes pending paint and other non-input events at once so the new face shows, without
    // taking further clicks or keys meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------------------
// The window

void TSine1::FormActivate()
{
    // Each activation writes the slider's gain to the capture cycle again and gives the on/off
    // button the focus.
    tbNoiseVolChange();
    buSine->setFocus();
}

void TSine1::FormClose()
{
    // Closing unchecks the button and switches the generator off, so no tone outlives the window.
    buSine->setChecked(false);
    capture_.GeneratorOn.store(false, std::memory_order_relaxed);
    UpdateSineButton();
}

bool TSine1::event(QEvent* e)
{
    // WindowActivate is caught here and then still handed on to the base class.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return TModuleWindow::event(e);
}

void TSine1::closeEvent(QCloseEvent* event)
{
    FormClose();
    TModuleWindow::closeEvent(event);
}

void TSine1::hideEvent(QHideEvent* event)
{
    // Stops the poll while hidden; showEvent starts it again.
    stateWatch_->stop();
    TModuleWindow::hideEvent(event);
}

void TSine1::showEvent(QShowEvent* event)
{
    TModuleWindow::showEvent(event);
    // Updates the button before the timer's first tick so a shown window is never out of date.
    UpdateSineButton();
    stateWatch_->start();
    // Key preview: the window's own platform window sees every key before
    // the control that has the focus.
    if (QWindow* handle = windowHandle(); handle && keyPreview_ != handle) {
        handle->installEventFilter(this);
        keyPreview_ = handle;
    }
}

bool TSine1::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == keyPreview_ && e->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Auto-repeat releases are skipped, so a held key counts once. The event always goes on to
        // the base filter and is not consumed.
        if (!key->isAutoRepeat())
            FormKeyUp(VirtualKeyCode(key->key(), key->modifiers(), key->nativeScanCode()));
    }
    return TModuleWindow::eventFilter(watched, e);
}
