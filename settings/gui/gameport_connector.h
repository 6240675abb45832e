#pragma once

class wxWindow;

// Shows the game port's 15-pin plug, seen from its pins, with each pin's number, in the window:
// the pin lists name their pins by these numbers.
void ShowGameportConnector(wxWindow* window);
