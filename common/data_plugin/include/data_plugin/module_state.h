// Selects this module's state of the class library for the rest of the scope, restoring the caller's on the way out.
#pragma once

#include <platform/module_state.h>
#include <platform/platform.h>

#define PINLORE_MODULE_STATE() AFX_MANAGE_STATE(AfxGetStaticModuleState())
