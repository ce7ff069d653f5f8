#pragma once
#include "shell/app.h"

namespace tavo {

enum class AssistMode { Run, Learn };

// Shows the EMR Assist card in its flow-choice phase for `mode`; returns at once.
void open_assist_window(const App& app, AssistMode mode);

}  // namespace tavo
