/*
 * Checks a SHA-256 detached signature of a file against a PEM public key through OpenSSL's EVP
 * digest-verify calls: the key is parsed from memory, the file is fed to the context in 64 KiB
 * pieces, and the final call compares the signature. The unique_ptr deleters free the BIO, key and
 * context on every return.
 */
#include "netservices/update_signature.h"

#include <array>
#include <fstream>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// An empty PEM gives no key without calling OpenSSL; the memory BIO only views pem's bytes, which
// outlive it here.
std::unique_ptr<EVP_PKEY, KeyFree> ReadPublicKey(const std::string& pem) {
    if (pem.empty()) {
        return nullptr;
    }
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        return nullptr;
    }
    return std::unique_ptr<EVP_PKEY, KeyFree>(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

} // namespace

bool VerifyDetachedSignature(const std::string& file, const std::string& signature,
                             const std::string& publicKeyPem) {
    if (signature.empty()) {
        return false;
    }
    auto key = ReadPublicKey(publicKeyPem);
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    // A setup program may be large: it is hashed piece by piece, never held whole.
    std::array<char, 64 * 1024> buffer{};
    // The last partial read sets eof and failbit, but gcount still counts its bytes, so the tail
    // is hashed before the loop ends.
    while (in) {
        in.read(buffer.data(), buffer.size());
        const std::streamsize got = in.gcount();
        if (got > 0 &&
            EVP_DigestVerifyUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) != 1) {
            return false;
        }
    }
    // bad tells a read error apart from the normal end of the file.
    if (in.bad()) {
        return false;
    }
    // Only 1 means a match; 0 (mismatch) and negative (error) both give false.
    return EVP_DigestVerifyFinal(context.get(),
                                 reinterpret_cast<const unsigned char*>(signature.data()),
                                 signature.size()) == 1;
}
