#pragma once

#include "UiPoster.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace vondle {

// A fire-and-forget coroutine that runs on the user-interface thread and gives the thread up
// while it awaits work on a worker (see `onWorker`). Its body must catch its own failures: an
// exception escaping it ends the program.
struct Task {
    struct promise_type {
        Task get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};

// Resumes a suspended coroutine once, or destroys it when it was never resumed, so that a
// coroutine whose owner went away does not leak its frame.
class Resumption {
public:
    explicit Resumption(std::coroutine_handle<> handle)
        : m_handle(handle) {}
    Resumption(const Resumption&) = delete;
    Resumption& operator=(const Resumption&) = delete;
    ~Resumption() {
        if (m_handle)
            m_handle.destroy();
    }

    void resume() { std::exchange(m_handle, nullptr).resume(); }

private:
    std::coroutine_handle<> m_handle;
};

// Awaiting it runs `work` on a detached worker thread and resumes the coroutine on the poster's
// thread with the result, or rethrows what `work` threw. If the poster's target is gone by then,
// or goes before the resume runs, the coroutine is destroyed where it waits instead. The worker
// holds a ticket of the poster, so UiPoster::waitForWorkers waits for it.
template <typename Work>
class WorkerCall {
public:
    using Result = std::invoke_result_t<Work>;

    WorkerCall(UiPoster poster, Work work)
        : m_poster(std::move(poster))
        , m_work(std::move(work)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        // The poster is copied: once the resume is posted, this awaiter may be gone. The ticket
        // is let go only after the worker's last step, which may destroy the waiting coroutine.
        std::thread([this, handle, poster = m_poster, ticket = UiPoster::WorkerTicket(m_poster)] {
            try {
                if constexpr (std::is_void_v<Result>)
                    m_work();
                else
                    m_result.emplace(m_work());
            } catch (...) {
                m_failure = std::current_exception();
            }
            auto resumption = std::make_shared<Resumption>(handle);
            poster.post([resumption] { resumption->resume(); });
        }).detach();
    }

    Result await_resume() {
        if (m_failure)
            std::rethrow_exception(m_failure);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*m_result);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;

    UiPoster m_poster;
    Work m_work;
    std::optional<Stored> m_result;
    std::exception_ptr m_failure;
};

// Bind the result to a named local before awaiting it: the compiler this project builds with
// mishandles temporaries with destructors inside a co_await expression.
template <typename Work>
WorkerCall<Work> onWorker(UiPoster poster, Work work) {
    return WorkerCall<Work>(std::move(poster), std::move(work));
}

} // namespace vondle
