// Script evaluation of the fake framework: recorded, never run.
#include "fakes/fake_framework.h"

namespace fakes {

std::expected<void, std::string> FakeFramework::eval_in_window(const std::string& label, const std::string& script) {
    Eval eval{label, script, is_main_thread()};
    {
        std::lock_guard lock(mutex_);
        if (!windows_.contains(label)) return std::unexpected("no window `" + label + "`");
        if (eval_error) return std::unexpected(*eval_error);
        evals_.push_back(eval);
    }
    if (on_eval) on_eval(eval);
    return {};
}

std::vector<FakeFramework::Eval> FakeFramework::evals() const {
    std::lock_guard lock(mutex_);
    return evals_;
}

}  // namespace fakes
