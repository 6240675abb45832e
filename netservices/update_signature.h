#pragma once

#include <string>

// Whether signature is a valid SHA-256 signature of the file's bytes under the PEM public key
// (RSA or EC), as `openssl dgst -sha256 -sign` makes it. A key or signature that cannot be read
// and a file that cannot be read all give false; nothing here throws.
bool VerifyDetachedSignature(const std::string& file, const std::string& signature,
                             const std::string& publicKeyPem);
