#include "sine_f.h"

#include "ui/spinbuttons.h"

#include "acquisition/capturecycle.h"
#include "core/notices.h"
#include "generatorcontrols.h"
#include "tonesettings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QWindow>

namespace {

const QColor SegmentsNormal(255, 255, 255);
const QColor SegmentsEntry(0, 255, 0);

// The green face stays in both states; only the pressed look changes.
const char* const SineButtonSheet =
    "QPushButton#buSine { background-color: rgb(0, 128, 0); color: white; font-weight: bold;"
    " border-style: solid; border-width: 3px; border-radius: 2px;"
    " border-top-color: rgb(110, 210, 110); border-left-color: rgb(110, 210, 110);"
    " border-bottom-color: rgb(0, 55, 0); border-right-color: rgb(0, 55, 0); padding: 4px; }"
    "QPushButton#buSine:checked, QPushButton#buSine:pressed {"
    " border-top-color: rgb(0, 55, 0); border-left-color: rgb(0, 55, 0);"
    " border-bottom-color: rgb(110, 210, 110); border-right-color: rgb(110, 210, 110);"
    " padding-top: 6px; padding-left: 6px; padding-bottom: 2px; padding-right: 2px; }";

} // namespace

TSine1::TSine1(TProgramState& state, TCaptureCycle& capture, QWidget* parent)
    : TModuleWindow(state, QStringLiteral("Sine1"), parent)
    , capture_(capture)
{
    setWindowTitle(QStringLiteral("Generator"));
    // A fixed border with only a close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(FormWidth, FormHeight);

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);

    rzLEDFrequenz = new TLEDDisplay(central);
    rzLEDFrequenz->setObjectName(QStringLiteral("rzLEDFrequenz"));
    rzLEDFrequenz->setCursor(Qt::PointingHandCursor);
    rzLEDFrequenz->setToolTip(QStringLiteral("Click to type a frequency in Hz, Enter to accept, Esc to leave"));
    grid->addWidget(rzLEDFrequenz, 0, 0);
    grid->setRowStretch(0, 3);

    RzSpinButtons1 = new TSpinButtons(Qt::Horizontal, central);
    RzSpinButtons1->setObjectName(QStringLiteral("RzSpinButtons1"));
    grid->addWidget(RzSpinButtons1, 1, 0);
    grid->setRowStretch(1, 1);

    tbNoiseVol = new QSlider(Qt::Horizontal, central);
    tbNoiseVol->setObjectName(QStringLiteral("tbNoiseVol"));
    tbNoiseVol->setRange(GeneratorLevelMinimum, GeneratorLevelMaximum);
    tbNoiseVol->setValue(-6);
    tbNoiseVol->setTickInterval(GeneratorLevelTicks);
    tbNoiseVol->setTickPosition(QSlider::TicksBelow);
    tbNoiseVol->setPageStep(GeneratorLevelTicks);
    grid->addWidget(tbNoiseVol, 2, 0);
    grid->setRowStretch(2, 1);

    buSine = new QPushButton(QStringLiteral("Start"), central);
    buSine->setObjectName(QStringLiteral("buSine"));
    buSine->setCheckable(true);
    QFont bold = buSine->font();
    bold.setBold(true);
    buSine->setFont(bold);
    buSine->setStyleSheet(QString::fromLatin1(SineButtonSheet));
    buSine->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(buSine, 3, 0);
    grid->setRowStretch(3, 1);

    setCentralWidget(central);

    connect(rzLEDFrequenz, &TLEDDisplay::Click, this, &TSine1::rzLEDFrequenzClick);
    connect(RzSpinButtons1, &TSpinButtons::DownClick, this, &TSine1::RzSpinButtons1DownLeftClick);
    connect(RzSpinButtons1, &TSpinButtons::UpClick, this, &TSine1::RzSpinButtons1UpRightClick);
    connect(tbNoiseVol, &QSlider::valueChanged, this, &TSine1::tbNoiseVolChange);
    connect(buSine, &QPushButton::clicked, this, &TSine1::buSineClick);
}

TSine1::~TSine1() = default;

void TSine1::TakeStoredSettings()
{
    rzLEDFrequenz->SetText(State.GeneratorFrequencyText);
    tbNoiseVol->setValue(State.GeneratorLevel);
}

void TSine1::OpenBeside(const QRect& mainFrame)
{
    move(mainFrame.left() + mainFrame.width() / 2, mainFrame.top() + 5);
    rzLEDFrequenz->SetText(State.GeneratorFrequencyText);
    tbNoiseVol->setValue(State.GeneratorLevel);
    OpenWindow();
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
    if (!entryMode_) {
        rzLEDFrequenz->SetText(QString());
        SetEntryMode(true);
    } else {
        SetEntryMode(false);
    }
}

void TSine1::FormKeyUp(int key) { EditFrequencyKey(key); }

void TSine1::EditFrequencyKey(int key)
{
    if (!entryMode_)
        return;
    const TEntryKeyResult r = FrequencyEntryKey(rzLEDFrequenz->Text(), key);
    switch (r.effect) {
    case TEntryKeyEffect::None:
        return;
    case TEntryKeyEffect::Edited:
        rzLEDFrequenz->SetText(r.text);
        return;
    case TEntryKeyEffect::Accept:
        AcceptEntry();
        return;
    case TEntryKeyEffect::Leave:
        SetEntryMode(false);
        return;
    }
}

void TSine1::AcceptEntry()
{
    const TFrequencyEntry e = AcceptFrequencyEntry(rzLEDFrequenz->Text(), SampleRateText ? SampleRateText() : QString());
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
    if (const std::optional<int> next = SteppedFrequency(*f, SampleRateText ? SampleRateText() : QString(), up))
        SetFrequency(*next);
}

void TSine1::RzSpinButtons1DownLeftClick() { StepFrequency(false); }

void TSine1::RzSpinButtons1UpRightClick() { StepFrequency(true); }

// ---------------------------------------------------------------------------
// Level and on/off

void TSine1::tbNoiseVolChange()
{
    const int level = tbNoiseVol->value();
    State.GeneratorLevel = level;
    capture_.GeneratorGain.store(GeneratorGainFor(level), std::memory_order_relaxed);
    buSine->setText(SineCaption(level));
}

void TSine1::buSineClick()
{
    capture_.GeneratorOn.store(buSine->isChecked(), std::memory_order_relaxed);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------------------
// The window

void TSine1::FormActivate()
{
    tbNoiseVolChange();
    buSine->setFocus();
}

void TSine1::FormClose()
{
    buSine->setChecked(false);
    capture_.GeneratorOn.store(false, std::memory_order_relaxed);
}

bool TSine1::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return TModuleWindow::event(e);
}

void TSine1::closeEvent(QCloseEvent* event)
{
    FormClose();
    TModuleWindow::closeEvent(event);
}

void TSine1::showEvent(QShowEvent* event)
{
    TModuleWindow::showEvent(event);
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
        if (!key->isAutoRepeat())
            FormKeyUp(VirtualKeyCode(key->key(), key->modifiers(), key->nativeScanCode()));
    }
    return TModuleWindow::eventFilter(watched, e);
}
