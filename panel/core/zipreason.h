#pragma once

#include <string>

typedef struct zip_error zip_error_t;
typedef struct zip zip_t;

// Why a libzip call failed, in the Chinese words the user reads: the system's reason when the
// system refused, else what libzip found wrong, with its number in brackets.
class ZipReason {
public:
    static std::string Of(zip_error_t* error);
    static std::string Of(zip_t* archive);
};
