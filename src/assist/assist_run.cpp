/*
 * Builds the engine ports and runs one pass with them.
 */
#include "assist/assist_run.h"

#include "assist/assist_driver.h"

namespace tavo {

void assist_thread_main(App app, AssistRun run) { assist::run_assist(app, run, assist::engine_driver_ports(app)); }

}  // namespace tavo
