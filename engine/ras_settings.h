#pragma once

#include <string>

// The dial-up phonebook entry and the credentials it is dialled with.
struct CRasSettings {
    std::string m_userName;
    std::string m_password; // clear text in memory
    std::string m_domain;
    std::string m_entry;
};
