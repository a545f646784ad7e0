// A layer that asks the Windows console itself, with no header to show it.
int consoleWidth() {
  return GetStdHandle(-11) != nullptr ? 80 : 0;
}
