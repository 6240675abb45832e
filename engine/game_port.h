#pragma once

// The game port's switch and trigger inputs: the value of the channel (axis or button) of the
// joystick the flags name, 0 to 100; -1 when there is no such input.
// Flags: bit 0 enable, bit 1 invert, bits 4 to 7 the joystick number. Channels: 0 X axis, 1 Y
// axis, 2 Z axis, 3 to 6 buttons 1 to 4.
int ReadGameportChannel(int flags, int channel);
