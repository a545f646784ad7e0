#pragma once

#include "console/console.h"

namespace keldrane {

// Each screen wipes, asks for its inputs until they are acceptable, shows its
// result and returns after one key; a run-time error in the formula does not return.

// The energy stored in a capacitor, in joules, from its peak voltage and capacitance.
void EnergyScreen(Console& console);
// The reactance of a capacitor in ohms, from its capacitance and a frequency.
void ReactanceScreen(Console& console);
// The plate area in square inches for a capacitance, dielectric thickness and constant.
void PlateAreaScreen(Console& console);
// The capacitance in microfarads of plates of an area, dielectric thickness and constant.
void CapacitanceScreen(Console& console);
// A temperature typed with its unit letter, shown in Celsius, Fahrenheit and Kelvin.
void TemperatureScreen(Console& console);

}  // namespace keldrane
