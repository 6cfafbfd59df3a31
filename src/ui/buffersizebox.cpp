/*
 * The box is a QSpinBox whose own range is wide open, so every typed digit stays; only its arrows
 * and their enabling use DriverBufferMinimum..DriverBufferMaximum, and CheckBufferSizeBox judges
 * the typed value when the dialog confirms.
 */
#include "ui/buffersizebox.h"

#include "acquisition/audiodriver.h"
#include "core/notices.h"
#include "core/uitext.h"

#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace {

class TBufferSizeBox : public QSpinBox {
public:
    explicit TBufferSizeBox(QWidget* parent)
        : QSpinBox(parent)
    {
        // Wide enough for whatever is typed; the valid range is checked on OK.
        setRange(0, 99999999);
    }

protected:
    void stepBy(int steps) override
    {
        // A typed value outside the range is first pulled into it, so from a value above the
        // maximum a step up stays at the maximum and a step down lands one step below it.
        const int from = std::clamp(value(), DriverBufferMinimum, DriverBufferMaximum);
        setValue(std::clamp(from + steps * singleStep(), DriverBufferMinimum, DriverBufferMaximum));
        // The new value is selected so the next typed digits replace it.
        selectAll();
    }

    // The arrows follow the valid range, not the box's wide one: at the maximum the up arrow is
    // off.
    StepEnabled stepEnabled() const override
    {
        StepEnabled enabled = StepNone;
        if (value() < DriverBufferMaximum)
            enabled |= StepUpEnabled;
        if (value() > DriverBufferMinimum)
            enabled |= StepDownEnabled;
        return enabled;
    }
};

} // namespace

QSpinBox* NewBufferSizeBox(int value, QWidget* parent)
{
    auto* box = new TBufferSizeBox(parent);
    box->setObjectName(QStringLiteral("edBufferSize"));
    box->setSuffix(QStringLiteral(" samples"));
    box->setValue(value);
    return box;
}

bool CheckBufferSizeBox(QSpinBox* box)
{
    // What is typed counts, even before the box has taken it.
    box->interpretText();
    // A value outside the range gets the message, then focus and selection return to the box so
    // the user can retype.
    const int size = box->value();
    if (size >= DriverBufferMinimum && size <= DriverBufferMaximum)
        return true;
    MessageDlg(GetUIText(QStringLiteral("The buffer size must lie between %1 and %2 samples (%3 entered)."), 513)
                   .arg(DriverBufferMinimum)
                   .arg(DriverBufferMaximum)
                   .arg(size),
               TMsgDlgType::Warning, mbOK);
    box->setFocus();
    box->selectAll();
    return false;
}
