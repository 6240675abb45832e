#pragma once

#include <optional>
#include <string>

namespace qm {

// Passwords a program keeps in the user's files are stored sealed with AES-256-GCM under a
// random key of this user, kept in a 0600 file of the user's configuration folder, so a copied
// document does not give its password away. A sealed field begins with a control byte that no
// typed password starts with, which tells it from a field that holds the password in clear.

// The sealed form; empty when no key could be made or read (the caller stores nothing then).
std::optional<std::string> ProtectForUser(const std::string& clearText);

bool IsProtectedForUser(const std::string& field);

// The clear text of a sealed field; nothing when the field is damaged or was sealed under
// another key (another user, another computer).
std::optional<std::string> UnprotectForUser(const std::string& field);

} // namespace qm
