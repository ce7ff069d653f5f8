#pragma once
#include "platform/launcher.h"

namespace tavo {

// The program's entry on the main thread; returns the process exit status.
int app_main(int argc, char** argv, platform::Launcher& launcher);

}  // namespace tavo
