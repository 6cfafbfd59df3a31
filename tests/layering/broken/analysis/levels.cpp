#include "analysis/levels.h"

#include <QLabel>
#include "core/seam.h"
#include <cmath>
