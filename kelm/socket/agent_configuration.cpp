/*
 * Maps the agent's persisted settings to the elements inside nm and back. Writing emits the keys
 * in one fixed sequence; reading binds a handler to each key, and the handlers store straight into
 * the caller's system_info and agent_settings, so a key that is absent changes nothing. Values
 * that need conversion pass through bind_value, which reports those that fail. read_configuration
 * adds one rule on top, that an upgrade path already in memory wins, and save_configuration_file
 * puts finished text on disk.
 */
#include "kelm/socket/agent_configuration.h"

#include <functional>
#include <utility>

#include "kelm/log.h"
#include "kelm/platform/shared_file.h"
#include "kelm/socket/record_field_readers.h"
#include "kelm/xml_writer.h"

namespace kelm::socket {
namespace {

constexpr const char* root_tag = "nm";
// Names the record when a damaged element is reported; the element in the file is root_tag.
constexpr const char* record_name = "configuration";

void write_version(std::ostream& stream, std::string_view tag, const product_version_info& version) {
    write_xml_tag(stream, tag, std::string_view(version.to_json_string()));
}

// A key whose value, once read, is handed on only when it converted.
void bind_value(xml_tag_reader& reader, const std::string& tag, std::function<bool(const std::string&)> use) {
    // The handler keeps its own copy of tag and use but only a reference to the reader, so it must
    // not run after the reader is gone.
    reader.bind(tag, [&reader, tag, use = std::move(use)] {
        std::string text;
        // use is called only with text that was read; its false result means the text did not
        // convert and leads to the same report as a failed read.
        if (!read_field_text(reader, text) || !use(text)) report_damaged_element(record_name, tag);
    });
}

// A version in JSON that counts only when it has one; an empty text is no version.
void bind_versioned(xml_tag_reader& reader, const std::string& tag,
                    std::function<void(const product_version_info&)> use) {
    bind_value(reader, tag, [use = std::move(use)](const std::string& text) {
        // Returning true accepts the empty text silently, without a damage report, and leaves the
        // setting as it was.
        if (text.empty()) return true;
        product_version_info parsed;
        if (!parse_product_version_json(text, parsed)) return false;
        // A record that parses but holds no version is not damage either; it is ignored so that it
        // cannot overwrite a known version.
        if (parsed.has_version()) use(parsed);
        return true;
    });
}

// Unsigned, or the same 32 bits as a signed number: writers that kept the id signed wrote
// networks from 128.0.0.0 up as negative numbers.
bool parse_network_id(std::string_view text, uint32_t& id) {
    if (parse_decimal(text, id)) return true;
    int32_t signed_id = 0;
    if (!parse_decimal(text, signed_id)) return false;
    id = static_cast<uint32_t>(signed_id);
    return true;
}

// Keys of earlier versions of the file: read, never written.
void register_legacy_fields(xml_tag_reader& reader, system_info& self, agent_settings& settings) {
    // ls_target_soft_name is skipped: the version key names the product.
    bind_value(reader, "ls_target_soft_version", [&self](const std::string& text) {
        product_version_info parsed;
        // This key holds the version without an extension, so ".exe" is added to give
        // parse_file_name a file name; target_soft_version below is parsed as it stands. A text
        // that does not parse is dropped without a report.
        if (parsed.parse_file_name(text + ".exe") && parsed.has_version()) self.target_pvi = parsed;
        return true;
    });
    bind_value(reader, "target_soft_name", [&settings](const std::string& text) {
        push_recent_product(settings.recent_products, text);
        return true;
    });
    bind_value(reader, "target_soft_version", [&settings](const std::string& text) {
        product_version_info parsed;
        if (parsed.parse_file_name(text) && parsed.has_version())
            push_recent_product_version(settings.recent_products, parsed);
        return true;
    });
}

}  // namespace

std::ostream& write_agent_configuration(std::ostream& stream, const system_info& self, const agent_settings& settings) {
    write_version(stream, "ls_target_pvi", self.target_pvi);
    write_xml_tag(stream, "ls_target_workspace", std::string_view(self.target_workspace));
    write_xml_tag(stream, "ls_target_arguments", std::string_view(self.target_args));
    write_upgrade_path(stream, self.upgrade_path);
    write_xml_tag(stream, "update_prefs", [&settings](std::ostream& out) {
        write_software_update_preferences(out, settings.update_prefs);
    });
    write_xml_tag(stream, "auto_run_local_target", self.auto_run_target);
    write_xml_tag(stream, "auto_run_local_target_timeout", self.auto_run_target_timeout);
    write_xml_tag(stream, "quit_local_target_timeout", self.quit_target_timeout);
    write_xml_tag(stream, "startup_delay", self.startup_delay);
    // Only the most recent product is stored, and an empty list writes no key at all. On reading,
    // the version is pushed onto the list rather than replacing it.
    if (!settings.recent_products.empty()) write_version(stream, "target_soft_pvi", settings.recent_products.front());
    write_xml_tag(stream, "target_arguments", std::string_view(settings.target_arguments));
    // One element for each name, in the set's byte order, so the same selection always gives the
    // same text.
    for (const std::string& name : settings.selected_systems)
        write_xml_tag(stream, "sys_select_iter", std::string_view(name));
    write_xml_tag(stream, "auto_run_kx_ui_state", settings.auto_run_kx_ui_state);
    write_xml_tag(stream, "auto_run_target_ui_state", settings.auto_run_target_ui_state);
    write_xml_tag(stream, "kx_network_id", settings.kx_network_id);
    write_xml_tag(stream, "kx_use_multicast_ui_state", settings.kx_use_multicast_ui_state);
    write_xml_tag(stream, "kx_multicast_address", std::string_view(settings.kx_multicast_address));
    write_xml_tag(stream, "signature_ca_file", std::string_view(settings.signature_ca_file));
    // With no element written, a later read leaves kx_peers at whatever the caller's settings
    // already hold.
    if (!settings.kx_peers.empty()) write_xml_tag(stream, "kx_peers", std::string_view(settings.kx_peers));
    return stream;
}

// The handlers hold references to self and settings, so both must outlive the reading. Nothing is
// stored at registration; values arrive as their elements are met.
void register_agent_configuration_fields(xml_tag_reader& reader, system_info& self, agent_settings& settings) {
    bind_versioned(reader, "ls_target_pvi", [&self](const product_version_info& version) { self.target_pvi = version; });
    bind_text(reader, record_name, "ls_target_workspace", self.target_workspace);
    bind_text(reader, record_name, "ls_target_arguments", self.target_args);
    reader.bind("upgrade_path", [&reader, &self] { read_upgrade_path_entry(reader, record_name, self.upgrade_path); });
    reader.bind("update_prefs", [&reader, &settings] {
        // The preferences have a reader of their own that works on the same stream. After it
        // fails, control goes back to this reader before the damage is reported.
        if (!read_software_update_preferences(reader.stream(), record_name, settings.update_prefs)) {
            reader.parse();
            report_damaged_element(record_name, "update_prefs");
        }
    });
    bind_flag(reader, record_name, "auto_run_local_target", self.auto_run_target);
    bind_number(reader, record_name, "auto_run_local_target_timeout", self.auto_run_target_timeout);
    bind_number(reader, record_name, "quit_local_target_timeout", self.quit_target_timeout);
    bind_number(reader, record_name, "startup_delay", self.startup_delay);
    bind_versioned(reader, "target_soft_pvi", [&settings](const product_version_info& version) {
        push_recent_product_version(settings.recent_products, version);
    });
    bind_text(reader, record_name, "target_arguments", settings.target_arguments);
    // Runs for each occurrence of the key and adds to the set, so a repeated name counts once and
    // names selected before the read remain.
    bind_value(reader, "sys_select_iter", [&settings](const std::string& name) {
        settings.selected_systems.insert(name);
        return true;
    });
    bind_flag(reader, record_name, "auto_run_kx_ui_state", settings.auto_run_kx_ui_state);
    bind_flag(reader, record_name, "auto_run_target_ui_state", settings.auto_run_target_ui_state);
    bind_value(reader, "kx_network_id", [&settings](const std::string& text) {
        return parse_network_id(text, settings.kx_network_id);
    });
    bind_flag(reader, record_name, "kx_use_multicast_ui_state", settings.kx_use_multicast_ui_state);
    bind_text(reader, record_name, "kx_multicast_address", settings.kx_multicast_address);
    bind_text(reader, record_name, "signature_ca_file", settings.signature_ca_file);
    bind_text(reader, record_name, "kx_peers", settings.kx_peers);
    // Some legacy keys store into the same settings as current ones: ls_target_soft_version and
    // ls_target_pvi both assign target_pvi, so whichever is read last decides.
    register_legacy_fields(reader, self, settings);
}

bool read_agent_configuration(std::istream& stream, system_info& self, agent_settings& settings) {
    xml_tag_reader reader(stream);
    return reader.read_element(root_tag, [&self, &settings](xml_tag_reader& r) {
        register_agent_configuration_fields(r, self, settings);
    });
}

std::ostream& write_configuration(std::ostream& stream, const system_info& self, const agent_settings& settings) {
    return write_xml_record(stream, root_tag, [&self, &settings](std::ostream& out) {
        write_agent_configuration(out, self, settings);
    });
}

bool read_configuration(std::istream& stream, system_info& self, agent_settings& settings) {
    // The path in memory is the update server's latest answer; the file's may be older.
    upgrade_path_map held = std::exchange(self.upgrade_path, {});
    // Reads into a path emptied by the exchange above, so entries from the file never mix with
    // those held before.
    const bool found = read_agent_configuration(stream, self, settings);
    // The held path replaces the file's as a whole, without merging: with two entries held and
    // three in the file, the two remain. Only when nothing was held, as on a first read, does the
    // file's path stay. This also restores the held path when no nm element was found.
    if (!held.empty()) self.upgrade_path = std::move(held);
    return found;
}

bool save_configuration_file(const std::string& path, const std::string& content) {
    // Expects the complete content, since the old file is replaced and not appended to. An error
    // is logged and returned as false, leaving the caller to decide whether to try again.
    const std::error_code error = platform::replace_file(path, content);
    if (error) log_error << "Failed to save the configuration to " << path << " : " << error.message();
    return !error;
}

}  // namespace kelm::socket
