/*
 * Default constructor and destructor; import and export go through the PLR methods.
 */
#include "MyPlugin.h"

namespace PinloreMapmaker {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace PinloreMapmaker
