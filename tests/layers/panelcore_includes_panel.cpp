// Compiled with the writing core's include path: its own header is found, the panel's not.
#include "panel/core/compositeselection.h"

#include "panel/cstorydiabar.h"
