#pragma once
// Process-wide framework settings with built-in defaults: the log retention, the GL debug
// settings and the built-in feature switches. The node's own settings live in its
// configuration file, not here.

#include <cstdint>
#include <mutex>
#include <string>

namespace kelm {

// What the OpenGL layer asks of the GL context and its debug output.
struct gl_debug_settings {
    bool debug_context = false;  // false: no debug-output set-up at all
    bool verbose = false;        // log context and pixel-format details, receive debug messages
    int32_t source_mask = 63;    // bit per message source: API, window system, shader compiler,
                                 // third party, application, other
    int32_t type_mask = 319;     // bit per type: error, deprecated, undefined, portability,
                                 // performance, marker, push group, pop group, other
    int32_t severity_mask = 3;   // bit per severity: high, medium, low, notification
    int32_t context_major_version = 4;
    int32_t context_minor_version = 6;
    bool debug_groups = false;   // wrap named stretches of GL work in debug groups
    bool skip_font_pass = false; // the font layer's drawing pass draws nothing
};

// Feature-switch ids lie strictly between these bounds (21 to 70).
inline constexpr int64_t menu_cs_begin_static = 20;
inline constexpr int64_t menu_cs_end_static = 71;

class config_singleton {
public:
    // Made on first use; safe from any thread.
    static config_singleton& instance();

    config_singleton(const config_singleton&) = delete;
    config_singleton& operator=(const config_singleton&) = delete;

    // Read without the lock: the values do not change while the program runs.
    const gl_debug_settings& get_debug_settings() const { return debug_; }

    // Default state of a built-in feature switch; false and an assertion line for an id outside
    // 21 to 70.
    bool check_menu_id(int64_t id) const;

    // Log files last written longer ago than this are deleted.
    int64_t get_log_retention_days() const;

    // The update server's base URL: https, no trailing slash. KESTRIX_UPDATE_SERVER_URL, when set,
    // stands in for the built-in value.
    std::string get_update_server_url() const;
    // The PEM file of the authorities that HTTPS servers must chain to; empty: the system's.
    // KESTRIX_HTTPS_CA_FILE, when set, stands in for the built-in value.
    std::string get_https_ca_file() const;
    // The PEM file of the roots that installer signatures must chain to; empty: none is
    // configured here. KESTRIX_SIGNATURE_CA_FILE, when set, stands in for the built-in value.
    std::string get_signature_ca_file() const;

private:
    config_singleton() = default;

    mutable std::recursive_mutex lock_;
    int64_t log_retention_days_ = 30;
    gl_debug_settings debug_;
};

}  // namespace kelm
