/*
 * Makes player secrets from OpenSSL's random generator and checks a presented one by hashing it
 * again and comparing the digests.
 */
#include "secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

std::string NewSecret() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw StoreError("no random bytes for a secret");
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // The high half goes first: byte 0x3f becomes "3f", so 16 bytes give 32 digits.
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out;
}

SecretHash HashSecret(std::string_view secret) {
    SecretHash h{};
    unsigned int len = 0;
    EVP_Digest(secret.data(), secret.size(), h.data(), &len, EVP_sha256(), nullptr);
    return h;
}

bool SecretMatches(std::string_view secret, const SecretHash& stored) {
    SecretHash h = HashSecret(secret);
    return CRYPTO_memcmp(h.data(), stored.data(), h.size()) == 0;
}
