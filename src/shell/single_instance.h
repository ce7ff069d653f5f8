#pragma once

namespace tavo {

// Hands this start's arguments to an instance that is already running. Answers true when
// one took them (this process then ends without setting up).
bool hand_to_running_instance(int argc, char** argv);

}  // namespace tavo
