#pragma once
// An in-memory clipboard: other applications' copies are played in by the test, our writes
// and clears are recorded in order.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard.h"

namespace fakes {

class FakeClipboard : public platform::Clipboard {
public:
    using Item = platform::ClipboardItem;

    std::optional<std::string> text() override {
        std::lock_guard lock(mutex_);
        note_call("text");
        return find("text/plain");
    }

    std::vector<std::string> formats() override {
        std::lock_guard lock(mutex_);
        note_call("formats");
        std::vector<std::string> out;
        for (const auto& item : contents_) out.push_back(item.mime);
        return out;
    }

    std::optional<std::string> data(const std::string& mime) override {
        std::lock_guard lock(mutex_);
        note_call("data " + mime);
        return find(mime);
    }

    std::expected<void, std::string> write(const std::vector<Item>& items) override {
        std::lock_guard lock(mutex_);
        note_call("write");
        if (write_error) return std::unexpected(*write_error);
        contents_ = items;
        writes_.push_back(items);
        ++changes_;
        return {};
    }

    void clear() override {
        std::lock_guard lock(mutex_);
        note_call("clear");
        contents_.clear();
        ++clears_;
        ++changes_;
    }

    std::uint64_t change_count() override {
        std::lock_guard lock(mutex_);
        return changes_;
    }

    // --- the test's side ---

    // Another application copies `items`.
    void copy_elsewhere(std::vector<Item> items) {
        std::lock_guard lock(mutex_);
        contents_ = std::move(items);
        ++changes_;
    }
    void copy_text_elsewhere(std::string text) { copy_elsewhere({{"text/plain", std::move(text)}}); }

    std::vector<Item> contents() const {
        std::lock_guard lock(mutex_);
        return contents_;
    }
    std::optional<std::string> item(const std::string& mime) const {
        std::lock_guard lock(mutex_);
        return find(mime);
    }
    // Every write of ours, in order.
    std::vector<std::vector<Item>> writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    int clears() const {
        std::lock_guard lock(mutex_);
        return clears_;
    }
    // How many calls came from a thread other than `main_thread`.
    int calls_off_main() const {
        std::lock_guard lock(mutex_);
        return off_main_;
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Set before the test starts its workers.
    std::optional<std::string> write_error;
    std::thread::id main_thread = std::this_thread::get_id();

private:
    std::optional<std::string> find(const std::string& mime) const {
        auto it = std::ranges::find(contents_, mime, &Item::mime);
        if (it == contents_.end()) return std::nullopt;
        return it->data;
    }
    void note_call(std::string what) {
        calls_.push_back(std::move(what));
        if (std::this_thread::get_id() != main_thread) ++off_main_;
    }

    mutable std::mutex mutex_;
    std::vector<Item> contents_;
    std::vector<std::vector<Item>> writes_;
    std::vector<std::string> calls_;
    std::uint64_t changes_ = 0;
    int clears_ = 0;
    int off_main_ = 0;
};

}  // namespace fakes
