#pragma once
// The tagged text form: xml_stream, a node of a small tagged tree (the private clipboard's
// content), together with the form's writers (xml_writer.h) and readers (xml_tag_reader.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelm/xml_tag_reader.h"
#include "kelm/xml_writer.h"

namespace kelm {

// Held by shared ownership; the last holder releases the node and its children.
class xml_stream {
public:
    // The tag must not be empty (an assertion says so; the node is still made).
    explicit xml_stream(const std::string& tag);

    int32_t get_kind() const { return kind_; }
    const std::vector<std::shared_ptr<xml_stream>>& get_children() const { return children_; }
    const std::string& get_tag() const { return tag_; }
    const std::string& get_value() const { return value_; }
    void set_value(std::string value) { value_ = std::move(value); }

private:
    int32_t kind_ = 1;
    std::vector<std::shared_ptr<xml_stream>> children_;
    std::string tag_;
    std::string value_;
};

}  // namespace kelm
