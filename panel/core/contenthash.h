#pragma once

#include <string>
#include <string_view>

// SHA-256 of some bytes as 64 lower-case hex digits: the name of a synced object, so that the
// same content is stored and sent once and a damaged copy is noticed.
class ContentHash {
public:
    static std::string Of(std::string_view bytes);
};
