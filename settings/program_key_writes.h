#pragma once

#include "platform/registry.h"

// The writes of one program settings page into the program's key, keeping the first error: a
// page whose settings could not be saved (a read-only or full settings folder) tells the user
// and stays open with what was typed, instead of losing the change unseen.
class CProgramKeyWrites {
public:
    // Opens the program's key and checks that the settings can be saved at all.
    CProgramKeyWrites();

    CRegistry& Key() { return m_key; }
    // Takes the result of a write.
    void Note(LONG result);
    // True when everything was saved; otherwise tells the user why and gives false.
    bool Finish() const;

private:
    CRegistry m_key{HKEY_CURRENT_USER};
    LONG m_error = ERROR_SUCCESS;
};
