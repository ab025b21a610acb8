#pragma once
// The questions a node asks the maker's update server: the latest version of a product version
// ("latest-version"), its installer's download URL ("download-link") and whether the server
// answers at all. Each question is one HTTPS GET whose only parameters are the version's JSON
// record sealed for the server's RSA public key. What the agent does with the answers belongs to
// its update client (agent/software_update.h).

#include <atomic>
#include <mutex>
#include <string>

#include "kelm/crypto/crypto_box.h"
#include "kelm/crypto/rsa_key.h"
#include "kelm/product_version_info.h"

namespace kelm::socket {

// One request: plain (the JSON text as payload, the three parts empty) or sealed (the AES
// ciphertext as payload, one byte per character, with the wrapped key, IV and MAC).
struct update_envelope {
    crypto::byte_vector wrapped_key;
    crypto::byte_vector iv;
    crypto::byte_vector mac;
    std::string payload;

    // "?egg=" and the payload's base64, then "&iv=", "&hmac=" and "&key=" only when all three
    // parts are present. Base64 goes into the URL as it is ("+", "/", "=" unescaped), as the
    // server reads it.
    std::string to_query() const;

    bool operator==(const update_envelope&) const = default;
};

// The settings' base URL (https, no trailing slash), and base + "/" + endpoint.
std::string update_server_url();
std::string make_update_url(const std::string& endpoint);

// The public key file of the server at that base URL: the public-keys folder, the URL's host
// and "-public.pem" (the file name alone when no folder is registered).
std::string update_key_file_path(const std::string& base_url);

// The sealed envelope; empty when sealing fails or the key holds nothing. Not logged.
update_envelope seal_update_request(const update_envelope& plain, const crypto::rsa_key& key);

// The update server's public key, read from its file at the first seal and kept, also when the
// reading failed: then one ERROR line names the file and every later request goes out empty.
class update_server_key {
public:
    explicit update_server_key(std::string key_file) : key_file_(std::move(key_file)) {}
    update_server_key(const update_server_key&) = delete;
    update_server_key& operator=(const update_server_key&) = delete;

    // The process's key, for the key file of the configured server. Any thread.
    static update_server_key& instance();

    // The plain envelope sealed with the key; empty when the key could not be read.
    update_envelope seal(const update_envelope& plain);

private:
    std::string key_file_;
    std::once_flag loaded_;
    bool usable_ = false;
    crypto::rsa_key key_;
};

// update_server_key::instance().seal(plain).
update_envelope make_update_envelope(const update_envelope& plain);

// The version record of a latest-version answer body: false, latest untouched, for a body that
// is no JSON object. A missing key keeps its default.
bool read_latest_version_answer(const std::string& body, product_version_info& latest);

// Blocking GETs through http_client; any thread. A failed query logs two WARNING lines (the
// question with the status, then the reply body) and gives v itself or an empty text. Setting
// `cancel` ends a query at once, as failed but without those lines (http_client::get). `failed`,
// when given, tells a failure from an answer that v is the latest.
product_version_info query_latest_version(const product_version_info& v, const std::atomic<bool>* cancel = nullptr,
                                          bool* failed = nullptr);
std::string query_download_link(const product_version_info& v, const std::atomic<bool>* cancel = nullptr);
// A GET of the base URL answers with a status from 200 to 399.
bool is_update_server_reachable(const std::atomic<bool>* cancel = nullptr);

}  // namespace kelm::socket
