#pragma once
#include "shell/app.h"

namespace tavo {

enum class AssistMode { Run, Learn };

// Shows the EMR Assist card in its flow-choice phase for `mode`; returns at once.
void open_assist_window(const App& app, AssistMode mode);

// Asks a running Assist run or learning pass to stop; nothing when none runs.
void request_assist_stop(const App& app);

}  // namespace tavo
