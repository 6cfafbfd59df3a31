/*
 * Shows the drivers' settings panels as modal dialogs: the simulator's panel wraps
 * TSimulatorPanel, and the buffer-size panel builds a TBufferSizeDialog around the shared
 * buffer-size box. Both return nullopt when the dialog is cancelled, so the caller keeps its
 * setting. InstallWidgetDriverPanels registers one static instance.
 */
#include "driverpanels.h"

#include "buffersizebox.h"
#include "simulatorpanel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TBufferSizeDialog::TBufferSizeDialog(const TBufferSizePanel& panel, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(panel.DriverName);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Made without a parent; the layouts give it to the dialog.
    edBufferSize = NewBufferSizeBox(panel.Requested);
    form->addRow(QStringLiteral("Buffer size:"), edBufferSize);
    layout->addLayout(form);
    // When the server sets the size, the box is only shown, disabled, and the note gives the
    // current size only when Current is above 0.
    if (panel.ServerSets) {
        edBufferSize->setEnabled(false);
        const QString now = panel.Current > 0 ? QStringLiteral(" (now %1 samples)").arg(panel.Current) : QString();
        layout->addWidget(new QLabel(QStringLiteral("The JACK server sets the buffer size%1.").arg(now)));
    } else {
        layout->addWidget(new QLabel(QStringLiteral("A new buffer size takes effect at the next start.")));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A disabled box is not checked; an enabled one must pass CheckBufferSizeBox, and while it
        // fails the dialog stays open.
        if (!edBufferSize->isEnabled() || CheckBufferSizeBox(edBufferSize))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::optional<TSimulatorSettings> TWidgetDriverPanels::SimulatorPanel(const QString& driverName,
                                                                      const QStringList& inputNames,
                                                                      const TSimulatorSettings& settings,
                                                                      QWidget* parent)
{
    TSimulatorPanel panel(driverName, inputNames, settings, parent);
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    return panel.Result();
}

std::optional<int> TWidgetDriverPanels::BufferSizePanel(const TBufferSizePanel& panel, QWidget* parent)
{
    TBufferSizeDialog dialog(panel, parent);
    // Under a server-set size even OK returns nothing, as no size was chosen.
    if (dialog.exec() != QDialog::Accepted || panel.ServerSets)
        return std::nullopt;
    // Already checked on OK, where interpretText took the typed text into value().
    return dialog.edBufferSize->value();
}

void InstallWidgetDriverPanels()
{
    static TWidgetDriverPanels panels;
    SetDriverPanels(&panels);
}
