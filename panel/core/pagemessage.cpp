#include "panel/core/pagemessage.h"

const char* PageMessages::Text(PageMessage) { return ""; }
