/*
 * Turns a product version into a sealed GET to the update server and reads the reply back. A
 * question passes through sealed_query_url, which wraps the version's JSON in a plain envelope,
 * has the process-wide key seal it and appends the result to the endpoint's URL; http_client then
 * sends it. That key is the state the queries share, and the first query pays for loading it. A
 * failed question comes back as a fallback value: the version asked about, an empty text or false.
 */
#include "kelm/socket/update_query.h"

#include "kelm/config_singleton.h"
#include "kelm/crypto/base64.h"
#include "kelm/directory_manager.h"
#include "kelm/log.h"
#include "kelm/platform/json.h"
#include "kelm/socket/http_client.h"
#include "kelm/string_utils.h"

namespace kelm::socket {
namespace {

// The host of an absolute URL: no scheme, user, port or path; an IPv6 literal without brackets.
std::string url_host(const std::string& url) {
    const size_t scheme_end = url.find("://");
    const size_t start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    // Without a "/", "?" or "#" after the start, npos minus start still exceeds what is left, and
    // substr stops at the end of the text.
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    // The user part goes before the port is cut, because it may hold a colon itself: "u:p@h:8443"
    // has to become "h:8443" first, or the cut below would give "u".
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    // An IPv6 literal is full of colons, so the brackets are handled before the cut at the first
    // colon.
    if (authority.starts_with('[')) return authority.substr(1, authority.find(']') - 1);
    return authority.substr(0, authority.find(':'));
}

// The URL of an endpoint with the version's sealed record as its query.
std::string sealed_query_url(const std::string& endpoint, const product_version_info& v) {
    update_envelope plain;
    plain.payload = v.to_json_string();
    // When sealing fails the envelope is empty, so the URL ends at "?egg=" and the version's
    // record is not sent in plain text.
    return make_update_url(endpoint) + make_update_envelope(plain).to_query();
}

void log_failed_query(const std::string& question, const http_client::http_response& response,
                      const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) return;  // the client logged the cancel
    log_warning << question << response.get_code();
    log_warning << response.get_message();
}

}  // namespace

std::string update_envelope::to_query() const {
    std::string query = "?egg=" + crypto::base64_encode(std::string_view(payload));
    if (!wrapped_key.empty() && !iv.empty() && !mac.empty()) {
        query += "&iv=" + crypto::base64_encode(iv);
        query += "&hmac=" + crypto::base64_encode(mac);
        query += "&key=" + crypto::base64_encode(wrapped_key);
    }
    return query;
}

std::string update_server_url() { return config_singleton::instance().get_update_server_url(); }

std::string make_update_url(const std::string& endpoint) { return update_server_url() + "/" + endpoint; }

std::string update_key_file_path(const std::string& base_url) {
    const std::string folder = directory_manager::instance().get_directory(directory_manager::public_keys_directory);
    // Only the host enters the name, so base URLs that differ just in port or path share one key
    // file: host "h" in folder "keys/" gives "keys/h-public.pem".
    return join_path(remove_trailing_slashes(folder), url_host(base_url) + "-public", ".pem");
}

update_envelope seal_update_request(const update_envelope& plain, const crypto::rsa_key& key) {
    update_envelope sealed;
    crypto::sealed_parts parts;
    // A failure returns a fresh envelope, so whatever the call had already written to
    // sealed.payload does not reach the caller.
    if (!crypto::seal_text_for_public_key(key, plain.payload, sealed.payload, parts).is_success()) return {};
    sealed.wrapped_key = std::move(parts.wrapped_key);
    sealed.iv = std::move(parts.iv);
    sealed.mac = std::move(parts.mac);
    return sealed;
}

// The settings are read for the key file on the first call only; a server URL changed later alters
// where requests go, but not the key that seals them.
update_server_key& update_server_key::instance() {
    // Never destroyed: a query may still run on a worker while the process exits.
    static update_server_key* const key = new update_server_key(update_key_file_path(update_server_url()));
    return *key;
}

update_envelope update_server_key::seal(const update_envelope& plain) {
    // Callers that arrive during the first load wait here until it ends. After that usable_ and
    // key_ are only read, which is why seal needs no mutex.
    std::call_once(loaded_, [this] {
        const crypto::crypto_result loaded = key_.load(key_file_, crypto::key_kind::public_key);
        usable_ = loaded.is_success();
        if (!usable_)
            log_error << "ERROR reading public key file : " << key_file_ << ". (" << loaded.code << "), "
                      << loaded.message;
    });
    if (!usable_) return {};
    return seal_update_request(plain, key_);
}

update_envelope make_update_envelope(const update_envelope& plain) {
    return update_server_key::instance().seal(plain);
}

bool read_latest_version_answer(const std::string& body, product_version_info& latest) {
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // is no object and fails the next test.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object()) return false;
    // Reading into a new record gives missing keys their defaults instead of values left over in
    // latest.
    product_version_info read;
    read.from_json(answer);
    latest = read;
    return true;
}

product_version_info query_latest_version(const product_version_info& v, const std::atomic<bool>* cancel,
                                          bool* failed) {
    if (failed) *failed = false;
    const http_client::http_response response = http_client::get(sealed_query_url("latest-version", v), cancel);
    // An empty successful reply means that v is the latest. It has to be tested before the
    // parsing, where an empty body would count as a failure.
    if (response.is_success() && response.get_message().empty()) return v;
    product_version_info latest;
    // A reply that is no version record is a failed query too.
    if (!response.is_success() || !read_latest_version_answer(response.get_message(), latest)) {
        log_failed_query("Query latest version for version " + v.to_json_string() + " returned status ", response,
                         cancel);
        if (failed) *failed = true;
        return v;
    }
    return latest;
}

std::string query_download_link(const product_version_info& v, const std::atomic<bool>* cancel) {
    // The body is returned as it came, without parsing, so a successful but empty reply looks to
    // the caller like a failure, only without the log lines.
    const http_client::http_response response = http_client::get(sealed_query_url("download-link", v), cancel);
    if (response.is_success()) return response.get_message();
    log_failed_query("Get URL for " + v.get_installer_name() + " returned with status : ", response, cancel);
    return {};
}

bool is_update_server_reachable(const std::atomic<bool>* cancel) {
    return http_client::get(update_server_url(), cancel).is_success();
}

}  // namespace kelm::socket
