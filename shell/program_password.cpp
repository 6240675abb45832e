/*
 * Reads "Password" from the program key through HttpPasswordHashFromStored, using
 * UnscrambleIfScrambled, and stores the returned hash back when the call sets rewrite. Checking a
 * password goes to VerifyHttpPassword.
 */
#include "shell/program_password.h"

#include "engine/password_scrambler.h"
#include "netservices/http_password.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

std::string LoadProgramPasswordHash() {
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    bool rewrite = false;
    std::string hash =
        HttpPasswordHashFromStored(key.ReadString("Password"), UnscrambleIfScrambled, rewrite);
    if (rewrite) {
        key.WriteString("Password", hash);
    }
    return hash;
}

bool IsProgramPassword(const std::string& hash, const std::string& entered) {
    return VerifyHttpPassword(hash, entered);
}
