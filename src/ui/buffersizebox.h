#pragma once
// The buffer-size box of the drivers' settings dialogs. It keeps any number
// typed into it (a spin box limited to the valid range would drop the digit
// that goes past it without a word: 100000 became 1000); its arrows step
// within the valid range; the dialog's OK checks it, and a size outside the
// range is refused with a message that names the range.

class QSpinBox;
class QWidget;

// A box showing value (in samples), for the range DriverBufferMinimum ..
// DriverBufferMaximum.
QSpinBox* NewBufferSizeBox(int value, QWidget* parent = nullptr);
// True when the box holds a size in the range. Otherwise says which sizes
// are valid in a message box, puts the focus back into the box with its
// text selected, and returns false.
bool CheckBufferSizeBox(QSpinBox* box);
