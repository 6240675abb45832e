/*
 * Decides which client connection gets one of a fixed number of web-server slots. The vector
 * m_taken holds one entry per admitted connection, in the order Take added them, so the first
 * match in a search is the oldest. Each connection enters as Waiting; StartAnswering and
 * FinishAnswering move it on, and Free drops it. Admit only reads this list: it reports a free
 * slot or the holder to displace, and that holder keeps its entry until Free removes it.
 */
#include "netservices/http_slots.h"

#include <algorithm>

CHttpSlots::CHttpSlots(size_t slots, size_t perAddress)
    : m_slots(slots), m_perAddress(perAddress) {}

size_t CHttpSlots::TakenBy(const std::string& address) const {
    return static_cast<size_t>(std::count_if(
        m_taken.begin(), m_taken.end(), [&](const Slot& slot) { return slot.address == address; }));
}

const CHttpSlots::Slot* CHttpSlots::OldestAnswered(const std::string* address) const {
    auto found = std::find_if(m_taken.begin(), m_taken.end(), [&](const Slot& slot) {
        return slot.stage == Stage::Answered && (!address || slot.address == *address);
    });
    return found == m_taken.end() ? nullptr : &*found;
}

CHttpSlots::Admission CHttpSlots::Admit(const std::string& address) const {
    const size_t mine = TakenBy(address);
    // At its own limit an address may only reuse one of its own finished slots, even while free
    // slots remain; perAddress 4 with 4 held gives its oldest Answered slot or a refusal.
    if (mine >= m_perAddress) {
        const Slot* answered = OldestAnswered(&address);
        return answered ? Admission{true, answered->holder} : Admission{};
    }
    if (m_taken.size() < m_slots) {
        return {true, 0};
    }
    // A finished connection of any address goes before any Waiting one; Answering slots are never
    // offered.
    if (const Slot* answered = OldestAnswered(nullptr)) {
        return {true, answered->holder};
    }
    // The oldest waiting connection of the address that holds the most, if that address would
    // still hold at least as many as this one after giving one up.
    const Slot* replaced = nullptr;
    // Strict > against mine + 1 needs the victim's address to hold at least mine + 2: a newcomer
    // holding 1 displaces an address holding 3, which keeps 2, but not one holding 2.
    size_t most = mine + 1;
    for (const Slot& slot : m_taken) {
        if (slot.stage != Stage::Waiting) {
            continue;
        }
        const size_t held = TakenBy(slot.address);
        if (held > most) {
            most = held;
            // Only a strictly larger count replaces the pick, so the oldest Waiting slot of the
            // busiest address wins.
            replaced = &slot;
        }
    }
    return replaced ? Admission{true, replaced->holder} : Admission{};
}

void CHttpSlots::Take(std::uint64_t holder, const std::string& address) {
    m_taken.push_back({holder, address, Stage::Waiting});
}

// Sets every entry of the holder; an unknown holder changes nothing.
void CHttpSlots::SetStage(std::uint64_t holder, Stage stage) {
    for (Slot& slot : m_taken) {
        if (slot.holder == holder) {
            slot.stage = stage;
        }
    }
}

void CHttpSlots::StartAnswering(std::uint64_t holder) {
    SetStage(holder, Stage::Answering);
}

void CHttpSlots::FinishAnswering(std::uint64_t holder) {
    SetStage(holder, Stage::Answered);
}

void CHttpSlots::Free(std::uint64_t holder) {
    std::erase_if(m_taken, [holder](const Slot& slot) { return slot.holder == holder; });
}
