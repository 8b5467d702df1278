// Stands in for the text form until its reader and writer are here: nothing is read or written.
#include "MyPlugin.h"

namespace PinloreMapmaker {

BOOL CMyPlugin::ReadPlrTextFile(const char*) { return FALSE; }

BOOL CMyPlugin::WritePlrTextFile(LPCSTR, int, int, const int*, int) { return FALSE; }

}  // namespace PinloreMapmaker
