/*
 * Holds the formulas and screen descriptions of five calculations. Four of them pair a layout,
 * which ties each prompt to a field of a value struct, with a formula that takes the filled
 * struct, and leave the dialogue to CalculatorScreen. The temperature screen runs its own loop,
 * because one entry carries both the number and its unit. The formulas widen operands with ext and
 * round back with storeSingle at set points, so regrouping or merging steps can change the last
 * digits shown.
 */
#include "app/screens.h"

#include <array>

#include "app/calculator_screen.h"
#include "input/keyboard.h"
#include "input/prompted_input.h"
#include "numbers/number_parse.h"
#include "runtime/arithmetic.h"
#include "runtime/text.h"

namespace keldrane {
namespace {

// Constants by their encodings, since the digits shown depend on the exact
// values; 6.4516 is one step below the Single nearest to it.
const Single kTwoPi = singleFromBits(0x40C90E56);                           // 6.283
const Single kSquareCentimetresPerSquareInch = singleFromBits(0x40CE7381);  // 6.4516
const Single kMillimetresPerInch = singleFromBits(0x41CB3333);              // 25.4
const Single kPermittivityFactor = singleFromBits(0x33BE28E1);              // 8.855E-08
// Five ninths rounded to Single.
const Single kCelsiusPerFahrenheitDegree = singleFromBits(0x3F0E38E4);      // 0.5555556
const Single kFahrenheitPerCelsiusDegree = singleFromBits(0x3FE66666);      // 1.8
const Single kFreezingKelvin = singleFromBits(0x43889333);                  // 273.15
constexpr Single kFahrenheitAtFreezing = 32.0f;
constexpr double kMicrofaradsPerFaradDouble = 1000000.0;  // the energy formula divides by a double
constexpr Single kMicrofaradsPerFarad = 1000000.0f;
constexpr Single kMilsPerInch = 1000.0f;
constexpr Single kMillimetresPerCentimetre = 10.0f;
// The energy is C V^2 / 2; the square is the power with this exponent.
constexpr double kSquaringExponent = 2.0;
constexpr Single kEnergyDivisor = 2.0f;
// The reactance is the reciprocal of 2 pi f C.
constexpr Single kReciprocalNumerator = 1.0f;

// These two stand above the layouts that copy them, since objects at namespace scope in one file
// are initialised in the order of their definitions.
const Text kContinueWithBlanks = " HIT ANY KEY TO CONTINUE... ";
const Text kContinueWithoutTrailingBlank = " HIT ANY KEY TO CONTINUE...";

// Energy stored in a capacitor.

struct EnergyValues {
  Single voltage = 0;
  // In microfarads, as typed; the formula does the scaling.
  Single capacitance = 0;
};

// Squares the voltage, multiplies by the capacitance and scales to farads, then halves, rounding
// after each of these three steps. With 1000 V and 2 uF the steps give 1000000, 2 and 1 joule. The
// square has to fit a Single by itself, even where the final energy would be small.
Single computeEnergy(EnergyValues values) {
  Single energy = storeSingle(powerOf(ext(values.voltage), ext(kSquaringExponent)));
  energy = storeSingle(ext(energy) * ext(values.capacitance) / ext(kMicrofaradsPerFaradDouble));
  energy = storeSingle(ext(energy) / ext(kEnergyDivisor));
  return energy;
}

// The number leaves its line open so that the unit can follow it.
const CalculatorLayout<EnergyValues, 2> kEnergyLayout{
    .inputs = {{
        {.row = 10, .prompt = "ENTER PEAK CAPACITOR VOLTAGE :", .value = &EnergyValues::voltage},
        {.row = 12,
         .prompt = "ENTER CAPACITANCE IN uF      :",
         .value = &EnergyValues::capacitance},
    }},
    .result = {.row = 14,
               .label = "ENERGY STORED IN CAPACITOR = ",
               .numberEnding = LineEnding::continues,
               .unit = " JOULES"},
    .continuePrompt = {.text = kContinueWithBlanks, .ending = LineEnding::ends},
};

// Capacitive reactance at a frequency.

struct ReactanceValues {
  Single capacitance = 0;
  Single frequency = 0;
};

// Scales to farads, forms 2 pi f C in one widened expression, then inverts it. 1 uF at 1000 Hz
// gives 0.000001, then 0.006283, then about 159.2 ohms. A zero in either input reaches the last
// division as a zero divisor.
Single computeReactance(ReactanceValues values) {
  values.capacitance = storeSingle(ext(values.capacitance) / ext(kMicrofaradsPerFarad));
  Single reactance = storeSingle(ext(values.frequency) * ext(values.capacitance) * ext(kTwoPi));
  reactance = storeSingle(ext(kReciprocalNumerator) / ext(reactance));
  return reactance;
}

const CalculatorLayout<ReactanceValues, 2> kReactanceLayout{
    .inputs = {{
        {.row = 10, .prompt = "ENTER CAPACITANCE IN uF :", .value = &ReactanceValues::capacitance},
        {.row = 12, .prompt = "ENTER FREQUENCY IN Hz   :", .value = &ReactanceValues::frequency},
    }},
    .result = {.row = 14,
               .label = "REACTANCE IN OHMS       =",
               .numberEnding = LineEnding::continues},
    .continuePrompt = {.text = kContinueWithBlanks, .ending = LineEnding::continues},
};

// Plate capacitor: capacitance from the plates, and plate area for a capacitance.

struct PlateCapacitorValues {
  // Both plate formulas use these fields in the units typed: square inches, mils and microfarads.
  // The field being sought stays 0 until its formula sets it.
  Single k = 0;
  Single area = 0;
  Single thickness = 0;
  Single capacitance = 0;
};

// The dielectric thickness from mils to millimetres, rounded at each step as
// both plate formulas do.
Single millimetresFromMils(Single thickness) {
  // 10 mils become 0.01 inch here and 0.254 mm in the next step.
  thickness = storeSingle(ext(thickness) / ext(kMilsPerInch));
  thickness = storeSingle(ext(thickness) * ext(kMillimetresPerInch));
  return thickness;
}

Single computeCapacitance(PlateCapacitorValues values) {
  values.area = storeSingle(ext(values.area) * ext(kSquareCentimetresPerSquareInch));
  values.thickness = millimetresFromMils(values.thickness);
  values.capacitance = storeSingle(ext(values.area) * ext(values.k));
  // The area is in centimetres but the thickness in millimetres; the factor 10 evens that out.
  // Quotient and factor share one expression, so they are rounded once.
  values.capacitance =
      storeSingle(ext(values.capacitance) / ext(values.thickness) * ext(kMillimetresPerCentimetre));
  values.capacitance = storeSingle(ext(values.capacitance) * ext(kPermittivityFactor));
  return values.capacitance;
}

const CalculatorLayout<PlateCapacitorValues, 3> kCapacitanceLayout{
    .inputs = {{
        {.row = 10,
         .prompt = "ENTER DIELECTRIC CONSTANT (k)            :",
         .value = &PlateCapacitorValues::k},
        {.row = 12,
         .prompt = "ENTER PLATE AREA IN SQUARE INCHES        :",
         .value = &PlateCapacitorValues::area},
        {.row = 14,
         .prompt = "ENTER DIELECTRIC THICKNESS IN MILS       :",
         .value = &PlateCapacitorValues::thickness},
    }},
    .result = {.row = 18, .label = "CAPACITANCE IN uF   =", .numberEnding = LineEnding::ends},
    .continuePrompt = {.text = kContinueWithoutTrailingBlank, .ending = LineEnding::ends},
};

// Solves the capacitance formula backwards: 0.002249 uF, 10 mils and k = 1 lead through about
// 25400 and 645 back to roughly 100 square inches. The roundings fall at other points than in
// computeCapacitance, so a round trip need not return the exact input. A zero k ends up as a
// divisor.
Single computePlateArea(PlateCapacitorValues values) {
  values.thickness = millimetresFromMils(values.thickness);
  values.area = storeSingle(ext(values.capacitance) / ext(kPermittivityFactor));
  values.area =
      storeSingle(ext(values.area) * ext(values.thickness) / ext(kMillimetresPerCentimetre));
  values.area = storeSingle(ext(values.area) / ext(values.k));
  values.area = storeSingle(ext(values.area) / ext(kSquareCentimetresPerSquareInch));
  return values.area;
}

// The questions come in another order than for the capacitance, with the constant last; the member
// pointers keep each answer with its field.
const CalculatorLayout<PlateCapacitorValues, 3> kPlateAreaLayout{
    .inputs = {{
        {.row = 10,
         .prompt = "ENTER CAPACITANCE IN uF                    :",
         .value = &PlateCapacitorValues::capacitance},
        {.row = 12,
         .prompt = "ENTER DIELECTRIC THICKNESS IN MILS :",
         .value = &PlateCapacitorValues::thickness},
        {.row = 14,
         .prompt = "ENTER DIELECTRIC CONSTANT (k)              :",
         .value = &PlateCapacitorValues::k},
    }},
    .result = {.row = 18,
               .label = "PLATE AREA IN SQUARE IN =",
               .numberEnding = LineEnding::continues},
    .continuePrompt = {.text = kContinueWithBlanks, .ending = LineEnding::ends},
};

// Temperature conversion. The three scales keep their values from one attempt
// to the next, so an entry without a known unit is judged by the last Kelvin.

struct Temperatures {
  // The number as typed, before its unit is known; the conversions read it and fill the three
  // scales.
  Single t = 0;
  Single cel = 0;
  Single fah = 0;
  Single kel = 0;
};

// 212 gives 180 * 0.5555556, about 100 Celsius; Kelvin then builds on that rounded Celsius value,
// about 373.15.
void fromFahrenheit(Temperatures& v) {
  v.fah = storeSingle(ext(v.t));
  v.cel = storeSingle((ext(v.t) - ext(kFahrenheitAtFreezing)) * ext(kCelsiusPerFahrenheitDegree));
  v.kel = storeSingle(ext(v.cel) + ext(kFreezingKelvin));
}

void fromCelsius(Temperatures& v) {
  v.cel = storeSingle(ext(v.t));
  v.fah = storeSingle(ext(v.t) * ext(kFahrenheitPerCelsiusDegree) + ext(kFahrenheitAtFreezing));
  v.kel = storeSingle(ext(v.cel) + ext(kFreezingKelvin));
}

// Celsius has to come before Fahrenheit, which is computed from it: 373.15 gives about 100, then
// about 212.
void fromKelvin(Temperatures& v) {
  v.kel = storeSingle(ext(v.t));
  v.cel = storeSingle(ext(v.t) - ext(kFreezingKelvin));
  v.fah = storeSingle(ext(v.cel) * ext(kFahrenheitPerCelsiusDegree) + ext(kFahrenheitAtFreezing));
}

struct UnitConversion {
  Text unit;
  void (*convert)(Temperatures&);
};

// Compared in this order; only the upper-case letters are units.
const std::array<UnitConversion, 3> kUnitConversions{{
    {"F", fromFahrenheit},
    {"C", fromCelsius},
    {"K", fromKelvin},
}};

const std::array<Text, 3> kTemperatureInstructions{
    "ENTER TEMPERATURE FOLLOWED ",
    "TYPE OF UNIT YOU ENTERED <C>,<F>,OR <K>",
    "EXAMPLE : 212F <RETURN>",
};
constexpr int kFirstInstructionRow = 10;
// The instructions fill rows 10 to 12; a fifth line would land on this row.
constexpr int kTemperaturePromptRow = 14;
constexpr int kInstructionColumn = 10;

// Without the empty check, size() - 1 would wrap round to a huge position. The empty text returned
// instead matches no unit.
Text rightmostCharacter(const Text& entry) {
  return entry.empty() ? Text{} : entry.substr(entry.size() - 1);
}

// Splits "212F" into 212 and "F" and runs the conversion for that letter. When no unit matches, as
// for "100", whose last character is "0", the typed number is stored but the three scales keep
// their earlier values.
void convertEntry(const Text& entry, Temperatures& v) {
  v.t = storeSingle(leadingValue(entry));
  const Text unit = rightmostCharacter(entry);
  for (const UnitConversion& conversion : kUnitConversions) {
    if (compareText(unit, conversion.unit) == 0) {
      conversion.convert(v);
      return;
    }
  }
}

Text askForTemperature(Console& console) {
  TextScreen& screen = console.screen();
  int row = kFirstInstructionRow;
  for (const Text& instruction : kTemperatureInstructions) {
    screen.moveCursor(row++, kInstructionColumn);
    screen.printLine(instruction);
  }
  screen.moveCursor(kTemperaturePromptRow, kInstructionColumn);
  return promptForText(console, "ENTER TEMPERATURE :");
}

// The three scales shown, one row each.
struct TemperatureResult {
  ResultLine line;
  // A pointer to the field rather than a value, so the table can be constant while the
  // temperatures live in TemperatureScreen.
  Single Temperatures::*value;
};

const std::array<TemperatureResult, 3> kTemperatureResults{{
    {.line = {.row = 16, .label = "CELSIUS   =", .numberEnding = LineEnding::ends},
     .value = &Temperatures::cel},
    {.line = {.row = 17, .label = "FARENHEIT =", .numberEnding = LineEnding::ends},
     .value = &Temperatures::fah},
    {.line = {.row = 18, .label = "KELVIN    =", .numberEnding = LineEnding::ends},
     .value = &Temperatures::kel},
}};

// Strictly below, so 0C and 32F pass: both give 0 Celsius and so exactly the constant compared
// with. 20F, about 266.5 Kelvin, does not.
bool belowFreezing(Single kelvin) {
  return compareValues(ext(kelvin), ext(kFreezingKelvin)) < 0;
}

}  // namespace

// The layout and the formula must agree on the value struct; here and in the next three functions
// they are all that differs.
void EnergyScreen(Console& console) {
  CalculatorScreen(console, kEnergyLayout, computeEnergy);
}

void ReactanceScreen(Console& console) {
  CalculatorScreen(console, kReactanceLayout, computeReactance);
}

void CapacitanceScreen(Console& console) {
  CalculatorScreen(console, kCapacitanceLayout, computeCapacitance);
}

void PlateAreaScreen(Console& console) {
  CalculatorScreen(console, kPlateAreaLayout, computePlateArea);
}

void TemperatureScreen(Console& console) {
  wipeScreen(console);
  // Declared outside the loop so that the scales outlast an attempt. Kelvin starts at 0, and
  // another round begins just when it is below freezing, so an entry without a known unit leads to
  // asking again.
  Temperatures temperatures;
  do {
    beginInputAttempt(console);
    convertEntry(askForTemperature(console), temperatures);
  } while (belowFreezing(temperatures.kel));
  // Reached once an entry has been accepted, so a refused one shows no results.
  for (const TemperatureResult& result : kTemperatureResults) {
    showResult(console, result.line, temperatures.*result.value);
  }
  finishScreen(console, {.text = kContinueWithBlanks, .ending = LineEnding::ends});
}

}  // namespace keldrane
