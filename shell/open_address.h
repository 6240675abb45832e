#pragma once

#include <string>

// The shell's "open" verb for addresses that come from settings or downloaded files: the
// desktop's default program (xdg-open) gets the address as its one argument, and only a web
// address (http or https) or a mail address is ever handed on, never a file, a program or a
// script address.

// True when address is an http or https address without blanks or control characters.
bool IsWebAddress(const std::string& address);

// Opens a web address; false (and nothing started) for anything else.
bool OpenWebAddress(const std::string& address);

// Starts a mail to address ("mailto:" + address); false for an empty address or one holding
// blanks, control characters or '?', '&', ':', '/' (which would add headers, a body or another
// scheme).
bool OpenMailAddress(const std::string& address);
