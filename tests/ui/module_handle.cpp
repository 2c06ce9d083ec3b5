// Test programs link the editor without the module entry, which would record
// the module's instance handle; the program's own handle stands in.
#include <windows.h>

HINSTANCE ghInst = GetModuleHandleW(nullptr);
