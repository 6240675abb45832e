#pragma once

#include <functional>
#include <string>

// The web server password is only ever compared, so it is kept as a salted, iterated hash:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".

constexpr int kHttpPasswordIterations = 100000;

std::string HashHttpPassword(const std::string& password, int iterations = kHttpPasswordIterations);

bool IsHttpPasswordHash(const std::string& stored);

// Compares in constant time; a malformed hash matches nothing.
bool VerifyHttpPassword(const std::string& stored, const std::string& password);

// The hash for a stored "HttpServerPassword" value: a hash stays as it is; the scrambled form
// (recognised and reversed by unscramble, which returns false for other text), the "plain:" form
// and a clear-text value of an earlier version are hashed. Empty stays empty (no login).
// rewrite tells whether the caller should store the result in place of the old value.
using CUnscrambler = std::function<bool(const std::string& stored, std::string& password)>;
std::string HttpPasswordHashFromStored(const std::string& stored, const CUnscrambler& unscramble,
                                       bool& rewrite);
