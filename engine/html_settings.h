#pragma once

#include "platform/win_types.h"

#include <string>

// The camera's generated page. The template's default lies in the program folder and is set by
// CQuillmereDoc::SetDefaults.
struct CHtmlSettings {
    std::string m_templateFile;
    std::string m_pageName = "Destination.htm";
    BOOL m_staticNames = TRUE;
};
