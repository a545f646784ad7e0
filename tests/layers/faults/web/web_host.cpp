// Another host: it reaches into the terminal host and into the program.
#include <unistd.h>

#include "posix/terminal.h"
#include "app/menu.h"
