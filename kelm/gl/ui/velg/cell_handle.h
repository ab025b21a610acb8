#pragma once
// cell_handle: what a table hands out for one of its cells, headers or its selection: the
// object, and a release step run when the handle goes, which tells the table that the object
// may have changed, so the change reaches the table's next drawing.

#include <functional>
#include <utility>

namespace kelm::velg {

template <typename object>
class cell_handle {
public:
    cell_handle(object* target, std::function<void(object&)> release)
        : target_(target), release_(std::move(release)) {}
    cell_handle(cell_handle&& other) noexcept
        : target_(std::exchange(other.target_, nullptr)), release_(std::move(other.release_)) {}
    cell_handle(const cell_handle&) = delete;
    cell_handle& operator=(const cell_handle&) = delete;
    cell_handle& operator=(cell_handle&&) = delete;
    ~cell_handle() {
        if (target_ && release_) release_(*target_);
    }

    object* get() const { return target_; }
    object* operator->() const { return target_; }
    object& operator*() const { return *target_; }

private:
    object* target_;
    std::function<void(object&)> release_;
};

}  // namespace kelm::velg
