#include "netservices/http_slots.h"

#include <algorithm>

CHttpSlots::CHttpSlots(size_t slots, size_t perAddress)
    : m_slots(slots), m_perAddress(perAddress) {}

size_t CHttpSlots::TakenBy(const std::string& address) const {
    return static_cast<size_t>(std::count_if(
        m_taken.begin(), m_taken.end(), [&](const Slot& slot) { return slot.address == address; }));
}

CHttpSlots::Admission CHttpSlots::Admit(const std::string& address) const {
    const size_t mine = TakenBy(address);
    if (mine >= m_perAddress) {
        return {};
    }
    if (m_taken.size() < m_slots) {
        return {true, 0};
    }
    // The oldest waiting connection of the address that holds the most, if that address would
    // still hold at least as many as this one after giving one up.
    const Slot* replaced = nullptr;
    size_t most = mine + 1;
    for (const Slot& slot : m_taken) {
        if (slot.answering) {
            continue;
        }
        const size_t held = TakenBy(slot.address);
        if (held > most) {
            most = held;
            replaced = &slot;
        }
    }
    return replaced ? Admission{true, replaced->holder} : Admission{};
}

void CHttpSlots::Take(std::uint64_t holder, const std::string& address) {
    m_taken.push_back({holder, address, false});
}

void CHttpSlots::StartAnswering(std::uint64_t holder) {
    for (Slot& slot : m_taken) {
        if (slot.holder == holder) {
            slot.answering = true;
        }
    }
}

void CHttpSlots::Free(std::uint64_t holder) {
    std::erase_if(m_taken, [holder](const Slot& slot) { return slot.holder == holder; });
}
