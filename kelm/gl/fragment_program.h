#pragma once
// A fragment-only GLSL program in the compatibility profile: the fixed-function vertex stage
// feeds it the colour and the texture coordinates. Built from source text with a named entry
// function; its uniforms become parameters numbered in declaration order, set by number without
// binding the program. A failed compile keeps an earlier program; with none, the text is tried
// once more as a packed program text. GL thread, with the context current.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelm::gl {

using gl_enum = uint32_t;

class fragment_program {
public:
    fragment_program() = default;
    ~fragment_program();
    fragment_program(const fragment_program&) = delete;
    fragment_program& operator=(const fragment_program&) = delete;

    // Needs a current GL context with GLSL; makes the program usable.
    void create_context();
    // Compiles, links and collects the parameters; failures are logged (is_loaded tells).
    void load_program(const std::string& source, const std::string& entry_point);
    bool is_loaded() const { return initialised_ && program_ != 0; }
    void bind();
    void unbind();
    // A float (1f) or three-float (3f) parameter by number; a bad number fails the assertion
    // "is_valid_parameter( parameter_id )", another type logs an error; nothing is set then.
    void set_parameter_1f(int32_t parameter_id, float value);
    void set_parameter_3f(int32_t parameter_id, float x, float y, float z);
    // Forgets the parameters and deletes the program.
    void unload();

    int32_t parameter_count() const { return static_cast<int32_t>(parameters_.size()); }
    // -1 for an unknown name.
    int32_t parameter_id(const std::string& name) const;
    uint32_t gl_name() const { return program_; }

private:
    struct parameter {
        std::string name;
        gl_enum type = 0;
        int32_t location = -1;
    };

    uint32_t compile(const std::string& source, const std::string& entry_point, std::string& listing) const;
    bool link(uint32_t shader, std::string& listing);
    void collect_parameters(const std::string& source);
    bool is_valid_parameter(int32_t parameter_id) const;

    uint32_t program_ = 0;
    std::map<std::string, int32_t> parameter_ids_;
    std::vector<parameter> parameters_;
    std::string entry_point_;
    std::string source_text_;  // of the loaded program, to collect its parameters again
    bool initialised_ = false;
};

}  // namespace kelm::gl
