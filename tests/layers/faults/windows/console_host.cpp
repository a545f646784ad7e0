// A host's library that includes the program, which only a start-up may.
#include "console/host.h"
#include "app/run.h"
