#pragma once

// The game port's switch and trigger inputs: the value of the channel (axis or button) of the
// joystick the flags name, 0 to 100; -1 when there is no such input.
int ReadGameportChannel(int flags, int channel);
