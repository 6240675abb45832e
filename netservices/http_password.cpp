/*
 * Turns the web server password into the stored pbkdf2-sha256 form and checks passwords against
 * it. HashHttpPassword draws a random salt and derives the hash with Derive. Parse is the one gate
 * for stored text: it is used both to recognise a hash and before VerifyHttpPassword recomputes it
 * with the stored salt, iteration count and length. HttpPasswordHashFromStored turns older stored
 * forms into this one.
 */
#include "netservices/http_password.h"

#include "platform/ascii_case.h"

#include <cctype>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>

namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
constexpr std::string_view kPlainPrefix = "plain:";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr int kMaxIterations = 10000000;

std::string ToHex(const unsigned char* data, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
    return out;
}

// Only lower-case hex is accepted, which is the case ToHex writes; an odd length or any other
// character fails the whole field.
bool FromHex(const std::string& text, std::vector<unsigned char>& out) {
    if (text.size() % 2 != 0) {
        return false;
    }
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        auto digit = [](char c) {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        int high = digit(text[i]);
        int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        out.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

std::vector<unsigned char> Derive(const std::string& password,
                                  const std::vector<unsigned char>& salt, int iterations,
                                  size_t size) {
    std::vector<unsigned char> hash(size);
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                      static_cast<int>(salt.size()), iterations, EVP_sha256(),
                      static_cast<int>(hash.size()), hash.data());
    return hash;
}

struct ParsedHash {
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

// Needs exactly four '$'-separated fields. Iterations may have at most 8 digits, so stoi cannot
// overflow, and must then lie between 1 and kMaxIterations, which bounds how long one stored value
// can make a check take.
bool Parse(const std::string& stored, ParsedHash& parsed) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t dollar; (dollar = stored.find('$', start)) != std::string::npos;
         start = dollar + 1) {
        fields.push_back(stored.substr(start, dollar - start));
    }
    fields.push_back(stored.substr(start));
    if (fields.size() != 4 || fields[0] != kScheme || fields[1].empty() || fields[1].size() > 8) {
        return false;
    }
    for (char c : fields[1]) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    parsed.iterations = std::stoi(fields[1]);
    return parsed.iterations > 0 && parsed.iterations <= kMaxIterations &&
           FromHex(fields[2], parsed.salt) && !parsed.salt.empty() &&
           FromHex(fields[3], parsed.hash) && !parsed.hash.empty();
}

} // namespace

std::string HashHttpPassword(const std::string& password, int iterations) {
    std::vector<unsigned char> salt(kSaltBytes);
    RAND_bytes(salt.data(), static_cast<int>(salt.size()));
    // A fresh 16-byte salt is drawn each time, so hashing the same password twice gives different
    // strings: "pbkdf2-sha256$100000$" followed by 32 and then 64 hex digits.
    std::vector<unsigned char> hash = Derive(password, salt, iterations, kHashBytes);
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" +
           ToHex(salt.data(), salt.size()) + "$" + ToHex(hash.data(), hash.size());
}

bool IsHttpPasswordHash(const std::string& stored) {
    ParsedHash parsed;
    return Parse(stored, parsed);
}

bool VerifyHttpPassword(const std::string& stored, const std::string& password) {
    ParsedHash parsed;
    if (!Parse(stored, parsed)) {
        return false;
    }
    // Derives as many bytes as the stored hash holds, so the constant-time compare always covers
    // two buffers of the same size.
    std::vector<unsigned char> hash =
        Derive(password, parsed.salt, parsed.iterations, parsed.hash.size());
    return CRYPTO_memcmp(hash.data(), parsed.hash.data(), hash.size()) == 0;
}

std::string HttpPasswordHashFromStored(const std::string& stored, const CUnscrambler& unscramble,
                                       bool& rewrite) {
    rewrite = false;
    if (stored.empty() || IsHttpPasswordHash(stored)) {
        return stored;
    }
    std::string password;
    // The "plain:" prefix matches in any case and is tried before unscramble; text that neither
    // form recognises is taken as the password itself.
    if (qm::StartsWithNoCase(stored, kPlainPrefix)) {
        password = stored.substr(kPlainPrefix.size());
    } else if (!unscramble || !unscramble(stored, password)) {
        password = stored;
    }
    // A value that holds no password, such as "plain:" alone, becomes empty. rewrite is still set,
    // so the old text is replaced and login stays off.
    if (password.empty()) {
        rewrite = true;
        return {};
    }
    rewrite = true;
    return HashHttpPassword(password);
}
