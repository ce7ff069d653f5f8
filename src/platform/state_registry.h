#pragma once
// Typed registry of the program's shared state records. Records are registered once,
// never removed or moved, so a reference handed out stays valid for the life of the
// process; lookups may come from any thread, also before the last record exists.
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {

class StateRegistry {
public:
    // Registers `value` unless a record of type T exists already. Returns whether it was added.
    template <class T>
    bool manage(std::unique_ptr<T> value) {
        std::lock_guard lock(mutex_);
        auto [it, added] = records_.try_emplace(std::type_index(typeid(T)), nullptr);
        if (added) {
            it->second = std::shared_ptr<void>(std::move(value));
            order_.emplace_back(typeid(T));
        }
        return added;
    }

    // The record of type T, or nullptr when none has been registered yet.
    template <class T>
    T* try_get() const {
        std::lock_guard lock(mutex_);
        auto it = records_.find(std::type_index(typeid(T)));
        return it == records_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // The record types in the order they were registered.
    std::vector<std::type_index> registration_order() const {
        std::lock_guard lock(mutex_);
        return order_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::type_index> order_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> records_;
};

}  // namespace platform
