#include "console/number_parse.h"
