#pragma once

#include "screen/model.h"
