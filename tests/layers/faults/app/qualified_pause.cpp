// A wait through the seam's sleep, by its full name, in the program.
void pauseBriefly() {
  keldrane::posix::sleepFor(5);
}
