#pragma once
// ole_err lives with the configuration form, below the screens that share it.
#include "config/ole_err.h"
