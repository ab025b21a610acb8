#pragma once
// on_demand: a record made on its first write, so that an object that never needs it pays one
// pointer; reads before then see a default record. A copy of the holder copies the record.

#include <memory>

namespace kelm::velg {

template <typename record>
class on_demand {
public:
    on_demand() = default;
    on_demand(const on_demand& other) : made_(other.made_ ? std::make_unique<record>(*other.made_) : nullptr) {}
    on_demand& operator=(const on_demand&) = delete;

    const record& get() const { return made_ ? *made_ : defaults(); }
    record& edit() {
        if (!made_) made_ = std::make_unique<record>();
        return *made_;
    }
    bool exists() const { return made_ != nullptr; }
    // The record to change only when there is one: null until the first edit.
    record* if_made() { return made_.get(); }

private:
    static const record& defaults() {
        static const record none{};
        return none;
    }

    std::unique_ptr<record> made_;
};

}  // namespace kelm::velg
