#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <wx/app.h>
#include <wx/timer.h>

// A settings page's check of a typed folder that asks its file system (free space, network or
// local): a network mount that stopped answering makes such a call wait for minutes, so it never
// runs on the GUI thread. It runs on a worker once typing rests for kPauseMs, or at once when the
// field is left; the answer comes back on the GUI thread and is shown only while the folder asked
// about is still the one wanted. One check runs at a time and the newest folder waits for it; a
// check that never returns holds only its worker. An answer that arrives after the page has gone
// is dropped.
template <class Answer> class CFolderCheck {
public:
    using Check = std::function<Answer(const std::string& folder)>;
    using Show = std::function<void(const std::string& folder, const Answer& answer)>;
    static constexpr int kPauseMs = 400;

    // How long an answer holds. What a folder is (the kind of its file system) holds for the
    // page's life; what the user can mend while the page is open (whether the folder can be
    // written) is asked again each time the folder is typed or left, and at OK and Apply.
    enum class Reuse { kForPageLife, kAskedAgain };

    // check runs on a worker and must not touch the page; show runs on the GUI thread.
    CFolderCheck(Check check, Show show, Reuse reuse = Reuse::kForPageLife)
        : m_state(std::make_shared<State>()) {
        m_state->check = std::move(check);
        m_state->show = std::move(show);
        m_state->reuse = reuse;
        m_pause.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Start(m_state); });
    }
    CFolderCheck(const CFolderCheck&) = delete;
    CFolderCheck& operator=(const CFolderCheck&) = delete;

    // The folder was typed: checked after the pause, unless its answer is known and holds.
    void Request(const std::string& folder) {
        m_state->wanted = folder;
        m_pause.StartOnce(kPauseMs);
    }
    // The field was left: checked now, unless its answer is known and holds.
    void RequestNow(const std::string& folder) {
        m_state->wanted = folder;
        m_pause.Stop();
        Start(m_state);
    }
    // The answer that arrived for folder; none before it arrived.
    std::optional<Answer> Known(const std::string& folder) const {
        const auto found = m_state->known.find(folder);
        return found == m_state->known.end() ? std::nullopt : std::optional<Answer>(found->second);
    }
    // For OK and Apply, which need the answer: the known one where it holds, else one asked
    // now on a worker of its own and waited for at most timeout; none when it did not come in
    // time.
    std::optional<Answer> Await(const std::string& folder, std::chrono::milliseconds timeout) {
        if (m_state->reuse == Reuse::kForPageLife) {
            if (auto known = Known(folder)) {
                return known;
            }
        }
        auto promise = std::make_shared<std::promise<Answer>>();
        std::future<Answer> answer = promise->get_future();
        std::thread([check = m_state->check, folder, promise] {
            promise->set_value(check(folder));
        }).detach();
        if (answer.wait_for(timeout) != std::future_status::ready) {
            return std::nullopt;
        }
        return m_state->known[folder] = answer.get();
    }
    // Checks are running or waiting.
    bool IsPending() const { return m_state->running || m_pause.IsRunning(); }

private:
    // Shared with the answers on their way back, which find it gone once the page is.
    struct State {
        Check check;
        Show show;
        Reuse reuse = Reuse::kForPageLife;
        std::string wanted;
        bool running = false;
        // Asked for while a check ran: asked again once its answer is in.
        bool askAgain = false;
        std::map<std::string, Answer> known;
    };

    static void Start(const std::shared_ptr<State>& state) {
        if (state->running) {
            state->askAgain = true;
            return;
        }
        if (state->reuse == Reuse::kForPageLife && state->known.count(state->wanted) != 0) {
            return;
        }
        state->running = true;
        std::weak_ptr<State> owner = state;
        std::thread([check = state->check, folder = state->wanted, owner] {
            Answer answer = check(folder);
            // A page that went before the answer came may have gone with the program: its
            // application object can be freed already, so nothing is queued to it.
            if (owner.expired()) {
                return;
            }
            wxTheApp->CallAfter([owner, folder, answer] {
                if (const std::shared_ptr<State> state = owner.lock()) {
                    Arrived(state, folder, answer);
                }
            });
        }).detach();
    }

    static void Arrived(const std::shared_ptr<State>& state, const std::string& folder,
                        const Answer& answer) {
        state->running = false;
        state->known[folder] = answer;
        const bool again = std::exchange(state->askAgain, false);
        if (folder == state->wanted) {
            state->show(folder, answer);
            if (!again) {
                return;
            }
        }
        Start(state);
    }

    std::shared_ptr<State> m_state;
    wxTimer m_pause;
};
