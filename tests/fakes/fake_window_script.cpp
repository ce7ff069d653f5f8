// Script evaluation of the fake framework: recorded, never run.
#include "fakes/fake_framework.h"

#include <algorithm>

namespace fakes {

// Both evaluators append to evals_ under mutex_, or return an error and record nothing. The window
// variant runs on any thread and notes whether it was the main one; the document variant insists
// on the main thread and a permitted origin.
std::expected<void, std::string> FakeFramework::eval_in_window(const std::string& label, const std::string& script) {
    Eval eval{label, script, is_main_thread()};
    {
        std::lock_guard lock(mutex_);
        if (!windows_.contains(label)) return std::unexpected("no window `" + label + "`");
        if (eval_error) return std::unexpected(*eval_error);
        evals_.push_back(eval);
    }
    // Called after the lock's scope has ended, so the hook can call evals() without mutex_ already
    // being held.
    if (on_eval) on_eval(eval);
    return {};
}

std::expected<void, std::string> FakeFramework::eval_in_document(const std::string& label,
                                                                 const std::vector<std::string>& origins,
                                                                 const std::string& script) {
    if (!is_main_thread()) return std::unexpected(std::string("not on the main thread"));
    Eval eval{label, script, true, true};
    {
        std::lock_guard lock(mutex_);
        if (!windows_.contains(label)) return std::unexpected("no window `" + label + "`");
        if (std::find(navigating.begin(), navigating.end(), label) != navigating.end())
            return std::unexpected(std::string("the page is being replaced"));
        auto shown = document_origins.find(label);
        // A label without an entry in document_origins passes with any non-empty list; otherwise
        // the list must contain that exact origin.
        const bool allowed = shown == document_origins.end()
                                 ? !origins.empty()
                                 : std::find(origins.begin(), origins.end(), shown->second) != origins.end();
        if (!allowed) return std::unexpected(std::string("the page shown is not the web application"));
        // An empty script only tests the conditions above: it succeeds even when eval_error is
        // set, and on_eval isn't called.
        if (script.empty()) return {};
        if (eval_error) return std::unexpected(*eval_error);
        evals_.push_back(eval);
    }
    if (on_eval) on_eval(eval);
    return {};
}

std::vector<FakeFramework::Eval> FakeFramework::evals() const {
    std::lock_guard lock(mutex_);
    // Copied before the lock is released, so later evaluations don't change the caller's list.
    return evals_;
}

}  // namespace fakes
