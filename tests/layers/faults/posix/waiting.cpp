// A host file that waits, though it is neither the key wait nor the sleep.
void drain(pollfd* ready) {
  posix::poll(ready, 1, 100);
}
