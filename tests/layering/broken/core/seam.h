#pragma once
// A core header that reaches into the user interface.

#include "core/types.h"
#include "ui/dialogs.h"
#include <QWidget>
