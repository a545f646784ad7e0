#include "runtime/power_of_ten.h"
// Filled in by the number work.
