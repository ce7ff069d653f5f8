#pragma once
#include "shell/app.h"

namespace tavo {

// Forgets the signed-in account's approved EMR application and asks for the EMR window again.
void change_emr_window(const App& app);

// Forgets the signed-in account's approved EMR application; the next send asks again.
void forget_emr_window(const App& app);

}  // namespace tavo
