#pragma once
// The chart's widget: the one widget below ui.

#include <QWidget>
