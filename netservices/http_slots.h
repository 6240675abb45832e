#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The web server's connection slots, shared fairly between client addresses. No address holds
// more than its own limit. When every slot is taken, a newcomer whose address holds fewer slots
// than the busiest takes a slot of one of that address's connections that is still waiting for
// its request, so that a handful of addresses (or slow clients among them) cannot keep everybody
// else out. Connections being answered keep their slots. A connection that has sent its whole
// answer only waits for its client to close: its slot goes first, to a newcomer of its own
// address as well, so that a client that reconnects at once is not refused for the connections
// it has finished with.
class CHttpSlots {
public:
    CHttpSlots(size_t slots, size_t perAddress);

    // What a new connection from address gets.
    struct Admission {
        bool admitted = false;
        std::uint64_t replaced = 0; // the holder that gives up its slot for it; 0 for a free slot
    };
    Admission Admit(const std::string& address) const;

    void Take(std::uint64_t holder, const std::string& address);
    // The holder has its request and is being answered: its slot is no longer taken from it.
    void StartAnswering(std::uint64_t holder);
    // The holder has sent its whole answer: its slot may be taken again.
    void FinishAnswering(std::uint64_t holder);
    void Free(std::uint64_t holder);

    size_t Taken() const { return m_taken.size(); }
    size_t TakenBy(const std::string& address) const;

private:
    enum class Stage { Waiting, Answering, Answered };
    struct Slot {
        std::uint64_t holder;
        std::string address;
        Stage stage;
    };

    void SetStage(std::uint64_t holder, Stage stage);
    // The oldest slot whose answer is sent, of the address or (nullptr) of any; nullptr if none.
    const Slot* OldestAnswered(const std::string* address) const;

    size_t m_slots;
    size_t m_perAddress;
    std::vector<Slot> m_taken; // oldest first
};
