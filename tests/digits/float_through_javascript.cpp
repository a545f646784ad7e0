// A fault for the check of the browser build's calls: a Single passed to a
// call that may throw, from a scope with a destructor to run. The call goes
// through a JavaScript trampoline whose signature carries a float.
#include <string>

float halvedOrThrown(float value);  // only declared: it may throw

std::string halvedText(float value) {
  std::string text = "half: ";
  text += std::to_string(halvedOrThrown(value));
  return text;
}
