#pragma once

// The Windows headers, for the files of this host alone: the lean set, without
// the min and max macros (and without the global byte type of the full set).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The timer resolution (winmm), which the lean set leaves out.
#include <timeapi.h>
