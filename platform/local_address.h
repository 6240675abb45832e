#pragma once

#include <string>

// The first IPv4 address of the local host's name in dotted form; empty when it has none.
std::string GetLocalIPAddress();
