// A layer that knows which host it runs on.
#pragma once

#include "posix/key_sources.h"
