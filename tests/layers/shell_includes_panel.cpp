// Compiled with the shell's include path: the shell header is found, the panel's not.
#include "commands/commandids.h"

#include "panel/cstorydiabar.h"
