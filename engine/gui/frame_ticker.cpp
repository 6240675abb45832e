#include "engine/gui/frame_ticker.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <wx/timer.h>

// The tickers of one interval and their timer. A tick may start, stop or destroy any ticker,
// its own included, and may run a nested event loop in which the timer ticks again: each tick
// goes through the tickers present when it began and skips those that left meanwhile.
class FrameTickGroup : public wxTimer {
public:
    explicit FrameTickGroup(int intervalMs) : m_intervalMs(intervalMs) {}

    void Join(FrameTicker& ticker, std::uint64_t turn) {
        m_tickers.emplace(turn, &ticker);
        if (!IsRunning()) {
            wxTimer::Start(m_intervalMs);
        }
    }
    void Leave(std::uint64_t turn) {
        m_tickers.erase(turn);
        if (m_tickers.empty()) {
            wxTimer::Stop();
        }
    }
    // Empty and not inside its own tick: it may go.
    bool IsUnused() const { return m_tickers.empty() && m_ticking == 0; }

    void Notify() override {
        std::vector<std::uint64_t> turns;
        turns.reserve(m_tickers.size());
        for (const auto& [turn, ticker] : m_tickers) {
            turns.push_back(turn);
        }
        ++m_ticking;
        for (std::uint64_t turn : turns) {
            if (auto found = m_tickers.find(turn); found != m_tickers.end()) {
                found->second->m_onTick();
            }
        }
        --m_ticking;
    }

private:
    int m_intervalMs;
    std::map<std::uint64_t, FrameTicker*> m_tickers;
    int m_ticking = 0;
};

namespace {

std::map<int, std::unique_ptr<FrameTickGroup>>& Groups() {
    static std::map<int, std::unique_ptr<FrameTickGroup>> groups;
    return groups;
}

std::uint64_t g_lastTurn = 0;

} // namespace

FrameTicker::FrameTicker(std::function<void()> onTick) : m_onTick(std::move(onTick)) {}

FrameTicker::~FrameTicker() {
    Stop();
}

void FrameTicker::Start(int intervalMs) {
    intervalMs = std::max(intervalMs, 1);
    if (intervalMs == m_intervalMs) {
        return;
    }
    Stop();
    auto& group = Groups()[intervalMs];
    if (!group) {
        group = std::make_unique<FrameTickGroup>(intervalMs);
    }
    m_intervalMs = intervalMs;
    m_turn = ++g_lastTurn;
    group->Join(*this, m_turn);
}

void FrameTicker::Stop() {
    if (!IsRunning()) {
        return;
    }
    auto& groups = Groups();
    groups.at(m_intervalMs)->Leave(m_turn);
    m_intervalMs = 0;
    // A group left empty inside its own tick stays, stopped, until a later stop.
    std::erase_if(groups, [](const auto& entry) { return entry.second->IsUnused(); });
}

int FrameTicker::RunningTimers() {
    return static_cast<int>(std::count_if(Groups().begin(), Groups().end(), [](const auto& entry) {
        return entry.second->IsRunning();
    }));
}
