#include "app/menu.h"
