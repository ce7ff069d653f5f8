#pragma once
// The shell's side of the single instance: the hand-over before set-up, serving later
// starts once set-up is done, and what a second start does in the running program.
#include <memory>

#include "platform/single_instance.h"
#include "shell/app.h"

namespace tavo {

struct InstanceStart {
    bool handed_over = false;  // this process ends now with `exit_status`
    int exit_status = 0;
    std::unique_ptr<platform::InstanceServer> server;  // set when this is the first instance
};

// Runs before the framework's application object exists.
InstanceStart hand_to_running_instance(int argc, char** argv);

// Starts answering later starts; called once set-up has succeeded, so they are routed
// into a ready program and the readiness query answers yes.
void serve_second_starts(const App& app, std::unique_ptr<platform::InstanceServer> server);

// A second start's arguments (its own path first), on the main thread.
void on_second_instance(const App& app, const platform::SecondStart& start);

}  // namespace tavo
