// A pure layer that reaches the host.
#include <unistd.h>
