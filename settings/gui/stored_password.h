#pragma once

// What a password edit shows for a password that is stored as its hash: the password itself is
// never known again. The edit is masked, so only the length of the placeholder shows.
inline constexpr char kStoredPasswordPlaceholder[] = "********";
