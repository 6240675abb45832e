#pragma once

#include <string>

// The program password, which is only ever compared, as kept in "Password" of the program key:
// its salted hash. A value in an older form (scrambled, "plain:" or clear text) is hashed and
// the hash replaces it there. Empty: no password.
std::string LoadProgramPasswordHash();

// Whether entered is the password of the stored hash; compared in constant time.
bool IsProgramPassword(const std::string& hash, const std::string& entered);
