#pragma once

#include "console/console.h"

namespace keldrane {

void EnergyScreen(Console& console);
void ReactanceScreen(Console& console);
void PlateAreaScreen(Console& console);
void CapacitanceScreen(Console& console);
void TemperatureScreen(Console& console);

}  // namespace keldrane
