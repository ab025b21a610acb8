/*
 * Compiles GLSL source into a fragment program and sets its uniforms through integer ids.
 * load_program runs compile, link and collect_parameters in turn; the last rebuilds the tables
 * that parameter_id and the setters read. An id is an index into parameters_, so one taken before
 * a load may mean another uniform afterwards and has to be looked up again. If a new source does
 * not compile while a program is present, that program stays in use; a failed link leaves none.
 * The GL calls need the program's context to be current.
 */
#include "kelm/gl/fragment_program.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "kelm/log.h"
#include "kelm/scrambled_text.h"

namespace kelm::gl {
namespace {

// GLSL 1.20 keeps `texture` free as a parameter name; rectangle textures and their size come
// from extensions that every compatibility driver of ours has.
constexpr const char* program_header =
    "#version 120\n"
    "#extension GL_ARB_texture_rectangle : enable\n"
    "#extension GL_EXT_gpu_shader4 : enable\n";

// The types that may enter the parameter table. An active uniform of another type, such as an int
// or a bool, is reported by collect_parameters and gets no id.
bool is_supported_type(GLenum type) {
    switch (type) {
    case GL_FLOAT:
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT4:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_2D_RECT:
        return true;
    default:
        return false;
    }
}

// The type of a uniform the compiler left out, from its declaration; GL_NONE for a type named
// through a macro (the samplers).
GLenum declared_type(const std::string& token) {
    // Knowing the type of a left-out uniform lets the setters accept it silently: set_parameter_1f
    // on an unused float passes its type check and then stops at location -1.
    static const std::map<std::string, GLenum> types = {
        {"float", GL_FLOAT}, {"vec2", GL_FLOAT_VEC2}, {"vec3", GL_FLOAT_VEC3}, {"vec4", GL_FLOAT_VEC4},
        {"mat3", GL_FLOAT_MAT3}, {"mat4", GL_FLOAT_MAT4}};
    const auto found = types.find(token);
    return found != types.end() ? found->second : GL_NONE;
}

// The info log of a shader or program, through that kind's two query functions.
template <typename query_value, typename query_log>
std::string info_log(GLuint object, query_value get_value, query_log get_log) {
    GLint length = 0;
    get_value(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length includes the closing null character, which is why trailing nulls are stripped
    // afterwards. A length of 0 means no log at all, and the query is skipped.
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0) get_log(object, length, nullptr, text.data());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::string error_name(GLenum error) {
    switch (error) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "unknown error";
    }
}

// The types and locations of the active uniforms by name.
std::map<std::string, std::pair<GLenum, GLint>> active_uniforms(GLuint program) {
    std::map<std::string, std::pair<GLenum, GLint>> found;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        std::string key = name;
        // GL reports an array under its first element, so "weights[0]" is stored as "weights",
        // while the location is still asked for with the full name.
        if (const size_t bracket = key.find('['); bracket != std::string::npos) key.resize(bracket);
        found[key] = {type, glGetUniformLocation(program, name)};
    }
    return found;
}

}  // namespace

fragment_program::~fragment_program() {
    if (is_loaded()) unload();
}

void fragment_program::create_context() {
    // With GLEW, glCreateShader is a function pointer that stays null when the context does not
    // offer the call.
    KELM_ASSERT(glCreateShader != nullptr, "the context has no GLSL fragment programs");
    initialised_ = true;
}

uint32_t fragment_program::compile(const std::string& source, const std::string& entry_point,
                                   std::string& listing) const {
    const std::string text = std::string(program_header) + "#define " + entry_point + " main\n" + source;
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    const char* pieces[] = {text.c_str()};
    glShaderSource(shader, 1, pieces, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // The listing is filled on success too, since a driver may give warnings; it must be read
    // before a failed shader is deleted.
    listing = info_log(shader, glGetShaderiv, glGetShaderInfoLog);
    if (compiled == GL_TRUE) return shader;
    glDeleteShader(shader);
    return 0;
}

// Takes over the shader: it is flagged for deletion here and goes with the program, so the caller
// must not use it again.
bool fragment_program::link(uint32_t shader, std::string& listing) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);  // stays alive while attached
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    listing = info_log(program, glGetProgramiv, glGetProgramInfoLog);
    // The earlier program is replaced whether or not linking succeeded. load_program therefore
    // calls unload on failure, which deletes the unusable new program.
    if (program_ != 0) glDeleteProgram(program_);
    program_ = program;
    return linked == GL_TRUE;
}

void fragment_program::load_program(const std::string& source, const std::string& entry_point) {
    if (!initialised_) create_context();
    // Ids are invalid from here until collect_parameters has run; after a failure without an
    // earlier program the tables stay empty.
    parameters_.clear();
    parameter_ids_.clear();
    std::string listing;
    std::string used_source = source;
    GLuint shader = compile(source, entry_point, listing);
    if (shader == 0) {
        log_error << "Fragment shader compilation error:";
        log_error << (listing.empty() ? "<empty>" : listing);
        // The tables were cleared above, so they are rebuilt from source_text_, which still holds
        // the source of the program in place.
        if (program_ != 0) {
            // The earlier program carries on.
            collect_parameters(source_text_);
            return;
        }
        // With no earlier program, the source gets a second attempt in the form
        // unpack_scrambled_text returns. The first failure has already been logged, so a load that
        // succeeds here still leaves error lines in the log.
        used_source = unpack_scrambled_text(source);
        shader = compile(used_source, entry_point, listing);
        if (shader == 0) {
            // A shader that fails to compile or link raises no GL error by itself, so this often
            // reads GL_NO_ERROR, or an error left by an earlier call. The listing holds the actual
            // cause.
            const GLenum error = glGetError();
            log_error << "unable to create fragment program:\n" << entry_point << "\n" << "Cg Error # :" << error
                      << " : " << error_name(error) << "\n" << "Compiler Error:" << listing << "\n";
            return;
        }
    }
    if (!link(shader, listing)) {
        const GLenum error = glGetError();
        log_error << "unable to load fragment program:\n" << entry_point << "\n" << "Cg Error # : " << error << " : "
                  << error_name(error) << "\n" << listing;
        unload();
        return;
    }
    entry_point_ = entry_point;
    // The text that compiled is kept, not the argument, because the declarations are searched in
    // it now and again when a later source fails to compile.
    source_text_ = used_source;
    collect_parameters(source_text_);
}

void fragment_program::collect_parameters(const std::string& source) {
    parameters_.clear();
    parameter_ids_.clear();
    // Only declarations of one plain name match: an array size, an initialiser or several names in
    // one declaration give no id. With uniforms a, b and c where b is unused, the ids are 0, 1 and
    // 2, and b has location -1.
    const auto active = active_uniforms(program_);
    // Numbered in declaration order; a uniform the compiler left out keeps its number and
    // location -1, where setting it does nothing.
    static const std::regex declaration(R"(uniform\s+(\w+)\s+(\w+)\s*;)");
    for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it) {
        parameter entry{(*it)[2].str(), declared_type((*it)[1].str()), -1};
        if (const auto found = active.find(entry.name); found != active.end()) {
            // The driver's type replaces the declared one; this is how a sampler declared through
            // a macro gets its real type.
            entry.type = found->second.first;
            entry.location = found->second.second;
            if (!is_supported_type(entry.type)) {
                std::printf("using unsupported parameter type: %s (type=%u)\n", entry.name.c_str(), entry.type);
                // Skipping takes no number, so the declarations after it move up by one.
                continue;
            }
        }
        // A name declared twice, say in two #if branches, gets two entries, and its id is that of
        // the later one.
        parameter_ids_[entry.name] = static_cast<int32_t>(parameters_.size());
        parameters_.push_back(std::move(entry));
    }
}

int32_t fragment_program::parameter_id(const std::string& name) const {
    const auto found = parameter_ids_.find(name);
    // -1 is never a valid id, so passing an unknown name's result on to a setter ends at its
    // assertion.
    return found != parameter_ids_.end() ? found->second : -1;
}

bool fragment_program::is_valid_parameter(int32_t parameter_id) const {
    return parameter_id >= 0 && parameter_id < static_cast<int32_t>(parameters_.size());
}

// After unload the name is 0, so this then does the same as unbind.
void fragment_program::bind() { glUseProgram(program_); }

void fragment_program::unbind() { glUseProgram(0); }

void fragment_program::set_parameter_1f(int32_t parameter_id, float value) {
    if (!KELM_ASSERT(is_valid_parameter(parameter_id), "is_valid_parameter( parameter_id )")) return;
    const parameter& entry = parameters_[static_cast<size_t>(parameter_id)];
    if (entry.type != GL_FLOAT) {
        log_error << "unable to set fragment_program parameter in : " << entry_point_ << "\n";
        return;
    }
    // glProgramUniform writes to the named program directly, so it need not be bound and the
    // current binding stays as it is.
    if (entry.location >= 0) glProgramUniform1f(program_, entry.location, value);
}

void fragment_program::set_parameter_3f(int32_t parameter_id, float x, float y, float z) {
    if (!KELM_ASSERT(is_valid_parameter(parameter_id), "is_valid_parameter( parameter_id )")) return;
    const parameter& entry = parameters_[static_cast<size_t>(parameter_id)];
    // The type must match exactly: a vec4 or vec2 uniform is logged and left unchanged, not filled
    // in part.
    if (entry.type != GL_FLOAT_VEC3) {
        log_error << "unable to set fragment_program parameter in : " << entry_point_ << "\n";
        return;
    }
    if (entry.location >= 0) glProgramUniform3f(program_, entry.location, x, y, z);
}

// Does nothing without a program, so repeated calls are harmless. With the tables empty, ids
// handed out earlier fail the setters' check.
void fragment_program::unload() {
    if (!initialised_ || program_ == 0) return;
    parameters_.clear();
    parameter_ids_.clear();
    glDeleteProgram(program_);
    program_ = 0;
    // Makes the next load_program go through create_context again, which checks the context
    // current at that time.
    initialised_ = false;
}

}  // namespace kelm::gl
