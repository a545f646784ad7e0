#include "app/screens.h"
