#include "engine/game_port.h"

// No joystick is read yet: every camera sees its switch and trigger as unavailable.
int ReadGameportChannel(int, int) {
    return -1;
}
