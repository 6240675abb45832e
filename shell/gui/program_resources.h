#pragma once

#include "platform/win_types.h"

// The About picture (a PNG of 426 × 84 pixels).
constexpr UINT IDB_ABOUT = 145;

// Adds the pictures compiled into the program to qm::ResourceModule::Program(). Call it at
// start-up before any other thread looks into the module; a second call changes nothing.
void AddProgramResources();
