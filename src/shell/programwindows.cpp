#include "programwindows.h"

#include <QAction>
#include <QKeyEvent>

namespace {

// Declines a text field's claim on the action's shortcut, so that it reaches
// the action.
class TShortcutPrecedence : public QObject {
public:
    TShortcutPrecedence(QAction* action)
        : QObject(action)
        , action_(action)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && action_->isEnabled()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (QKeySequence(key->keyCombination()) == action_->shortcut())
                return true; // not accepted: the shortcut goes to the action
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction* action_;
};

} // namespace

void GiveShortcutPrecedence(QWidget* window, QAction* action)
{
    // On every widget that can have the focus: an editable box hands the
    // claim on to its line edit directly, past that edit's filters.
    auto* filter = new TShortcutPrecedence(action);
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(filter);
}

TModuleWindow* TModuleShelf::Build(TModuleSlot& slot)
{
    if (slot.Built || !slot.Make)
        return slot.Built;
    // Taken out first: a second call during the building finds none.
    const auto make = std::move(slot.Make);
    slot.Make = nullptr;
    std::unique_ptr<TModuleWindow> window = make();
    slot.Built = window.get();
    Owner->Modules.push_back(std::move(window));
    return slot.Built;
}

void TProgramWindows::StorePlacements()
{
    for (const auto& w : Modules)
        if (w->isVisible())
            w->StorePlacement();
}

void WireModuleWindows(TProgramWindows& windows)
{
    // Each window through its own function: Wire...(windows). The order is
    // the order of the scope's frame sinks.
    WireGenerator(windows);
    WireFiles(windows);
    // The FFT window takes each capture before the XY window, as the
    // capture's processing hands it on.
    WireFFT(windows);
    WireXY(windows);
    WireYT(windows);
    WireSweep(windows);
}
