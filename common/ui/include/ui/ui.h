// Umbrella header of the headless windowing stand-in.
#pragma once
#include "ui/win_ui.h"
#include "ui/resources.h"
#include "ui/afx_ui.h"
