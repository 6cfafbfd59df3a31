#pragma once

#include "acquisition/wakeup.h"
#include "core/types.h"
