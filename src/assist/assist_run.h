#pragma once
// What the pass thread "emr-assist" is started with, and its body.
#include "assist/assist_state.h"
#include "assist/assist_window.h"
#include "shell/app.h"

namespace tavo {

// The driver's start request: a copy of the chosen flow and the mode.
struct AssistRun {
    Flow flow;
    AssistMode mode = AssistMode::Run;
};

// The body of the thread "emr-assist": runs or learns the flow and clears `running` at its
// end, on every way out.
void assist_thread_main(App app, AssistRun run);

}  // namespace tavo
