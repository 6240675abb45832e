#pragma once

#include <map>
#include <memory>
#include <string>

namespace qm {

// One joystick's axes and buttons as last read.
struct JoystickState {
    static constexpr int kAxisMinimum = -32767;
    static constexpr int kAxisMaximum = 32767;

    int m_xMinimum = kAxisMinimum;
    int m_xMaximum = kAxisMaximum;
    int m_yMinimum = kAxisMinimum;
    int m_yMaximum = kAxisMaximum;
    int m_zMinimum = kAxisMinimum;
    int m_zMaximum = kAxisMaximum;
    int m_x = 0;
    int m_y = 0;
    int m_z = 0;
    unsigned m_buttons = 0; // bit n: button n + 1 is pressed
};

// Where joysticks are read; the program's devices by default, a fake in tests.
class JoystickSource {
public:
    virtual ~JoystickSource() = default;
    // False when joystick `number` (0 to 15) is missing or was unplugged.
    virtual bool Read(int number, JoystickState& state) = 0;
};

// The kernel's joystick devices, "/dev/input/js<number>". A device stays open between reads,
// each read takes what it reported since, and an unplugged one is closed and looked for again at
// the next read.
class JoystickDevices : public JoystickSource {
public:
    explicit JoystickDevices(std::string pathPrefix = "/dev/input/js");
    ~JoystickDevices() override;
    JoystickDevices(const JoystickDevices&) = delete;
    JoystickDevices& operator=(const JoystickDevices&) = delete;

    bool Read(int number, JoystickState& state) override;

private:
    struct Device {
        int m_fd = -1;
        JoystickState m_state;
    };
    // False once the device has gone.
    static bool TakeEvents(Device& device);

    std::string m_pathPrefix;
    std::map<int, Device> m_open;
};

// Replaces the source every read goes to (null: the program's devices again); the source must
// outlive its use. Reads are serialised, so any thread may read.
void InstallJoystickSource(JoystickSource* source);
bool ReadJoystick(int number, JoystickState& state);

} // namespace qm
