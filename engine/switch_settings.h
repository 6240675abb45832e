#pragma once

// The game-port switch and trigger. Flags: bit 0 enable, bit 1 invert, bits 4 to 7 the joystick
// number; the channel selects the axis or button.
struct CSwitchSettings {
    int m_switchFlags = 0;
    int m_triggerFlags = 0;
    int m_switchChannel = 0;
    int m_triggerChannel = 0;
    int m_triggerPollPeriod = 500; // ms
    int m_triggerHold = 10;        // polls still reported as held after the input was released
    int m_triggerPicturesKept = 0; // 0: no limit
    int m_preTriggerPictures = 0;  // length of the pre-trigger ring
};
