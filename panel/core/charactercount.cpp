#include "panel/core/charactercount.h"

long long CharacterCount::Count(std::string_view) { return 0; }
long long CharacterCount::CountSimple(std::string_view) { return 0; }
