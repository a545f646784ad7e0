#include "runtime/arithmetic.h"
// Filled in by the arithmetic work.
