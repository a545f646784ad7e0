// The terminal host reaching for the Windows console.
#include <windows.h>
