#pragma once
// velg_loader: makes items for the widget-state tags that the toolkit does not know. The state
// reader asks the interface's loader for such a tag, lets the new item read itself and inserts
// it. The default loader knows no tag; an application installs its own.

#include <memory>
#include <string>

namespace kelm::velg {

class item;

class velg_loader {
public:
    virtual ~velg_loader() = default;
    // A new item owned by the caller, or null for a tag the loader does not know.
    virtual std::unique_ptr<item> create_item(const std::string& tag_name);
};

}  // namespace kelm::velg
