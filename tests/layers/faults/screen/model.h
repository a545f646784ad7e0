// A lower layer that reaches up: the layer check must refuse this tree.
#pragma once

#include "app/menu.h"
