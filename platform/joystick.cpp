/*
 * Reads Linux joystick devices through the kernel's js event interface. JoystickDevices opens each
 * numbered device on first use without blocking, drains the events queued since the last read into
 * a JoystickState kept per device, and drops a device once reading fails so a later read opens it
 * anew. ReadJoystick sends every read, under one mutex, either to an installed source or to a
 * process-wide JoystickDevices.
 */
#include "platform/joystick.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/joystick.h>
#include <mutex>
#include <unistd.h>

namespace qm {
namespace {

// Axis events beyond these three, and button events beyond bit 31, are dropped.
constexpr unsigned kAxisCount = 3; // X, Y, Z
constexpr unsigned kButtonCount = 32;

std::mutex g_mutex;
JoystickSource* g_source = nullptr;

// Created on the first read made without an installed source, so a test's fake never opens real
// devices.
JoystickSource& ProgramDevices() {
    static JoystickDevices devices;
    return devices;
}

} // namespace

JoystickDevices::JoystickDevices(std::string pathPrefix) : m_pathPrefix(std::move(pathPrefix)) {}

JoystickDevices::~JoystickDevices() {
    for (auto& [number, device] : m_open) {
        close(device.m_fd);
    }
}

bool JoystickDevices::TakeEvents(Device& device) {
    js_event event{};
    for (;;) {
        const ssize_t got = read(device.m_fd, &event, sizeof event);
        if (got < 0) {
            // EAGAIN means the queue is empty and the state is current, and EINTR also keeps the
            // device. Any other error, such as an unplugged device, drops it.
            return errno == EAGAIN || errno == EINTR;
        }
        // End of file or a torn event: the device is gone.
        if (got != static_cast<ssize_t>(sizeof event)) {
            return false;
        }
        // The device reports its whole state when opened (JS_EVENT_INIT), then each change.
        const int type = event.type & ~JS_EVENT_INIT;
        if (type == JS_EVENT_AXIS) {
            JoystickState& state = device.m_state;
            int* axes[] = {&state.m_x, &state.m_y, &state.m_z};
            if (event.number < kAxisCount) {
                *axes[event.number] = event.value;
            }
        } else if (type == JS_EVENT_BUTTON && event.number < kButtonCount) {
            // For example, pressing button number 3 sets the bit worth 8, and releasing it clears
            // that bit.
            const unsigned bit = 1u << event.number;
            device.m_state.m_buttons =
                event.value ? device.m_state.m_buttons | bit : device.m_state.m_buttons & ~bit;
        }
    }
}

bool JoystickDevices::Read(int number, JoystickState& state) {
    auto found = m_open.find(number);
    if (found == m_open.end()) {
        const std::string path = m_pathPrefix + std::to_string(number);
        // The path is built from the prefix and number, such as /dev/input/js0. O_NONBLOCK lets
        // TakeEvents stop with EAGAIN once the queue is empty instead of waiting for the next
        // event.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        found = m_open.emplace(number, Device{fd, {}}).first;
    }
    // For a device that has gone, the descriptor is closed and the entry removed, so the next read
    // tries to open the path again.
    if (!TakeEvents(found->second)) {
        close(found->second.m_fd);
        m_open.erase(found);
        return false;
    }
    state = found->second.m_state;
    return true;
}

void InstallJoystickSource(JoystickSource* source) {
    std::lock_guard lock(g_mutex);
    g_source = source;
}

bool ReadJoystick(int number, JoystickState& state) {
    std::lock_guard lock(g_mutex);
    return (g_source ? *g_source : ProgramDevices()).Read(number, state);
}

} // namespace qm
