/*
 * Hashes the bytes in a single pass with Nettle and spells the digest out as hex.
 */
#include "panel/core/contenthash.h"

#include <nettle/sha2.h>

std::string ContentHash::Of(std::string_view bytes)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * SHA256_DIGEST_SIZE);
    for (uint8_t byte : digest) {
        // The high half comes first: byte 0x3A becomes "3a".
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}
