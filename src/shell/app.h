#pragma once
// The application handle every subsystem receives: the two ports. Cheap to copy; the
// ports outlive every thread that holds a handle.
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "platform/desktop.h"
#include "platform/framework.h"

namespace tavo {

struct App {
    platform::Framework* framework = nullptr;
    platform::Desktop* desktop = nullptr;

    platform::Framework& fw() const { return *framework; }
    platform::Desktop& desk() const { return *desktop; }
};

// The shared record of type T, or nullptr before start-up has registered it.
template <class T>
T* try_state(const App& app) {
    return app.fw().states().try_get<T>();
}

// The shared record of type T; a missing record is a programming error and stops the program.
template <class T>
T& state(const App& app) {
    if (T* record = try_state<T>(app)) return *record;
    std::fprintf(stderr, "[tavo-desktop] state record %s is not registered\n", typeid(T).name());
    std::abort();
}

}  // namespace tavo
