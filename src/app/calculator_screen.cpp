#include "app/calculator_screen.h"
