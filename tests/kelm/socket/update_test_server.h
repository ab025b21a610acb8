#pragma once
// The update server of the software update tests: tests/fixtures/update_test_server.py with its
// own CA and RSA key pair, answering from a table the test fills, and the process settings that
// point the update client at it. Run it only inside a network namespace (see https_test_server).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kelm/directory_manager.h"
#include "kelm/platform/json.h"
#include "kelm/product_version_info.h"
#include "kelm/socket/http_client.h"
#include "tests/kelm/socket/https_test_server.h"
#include "tests/support/test_support.h"

namespace kelm::test {

class update_test_server {
public:
    // One request as the server saw it.
    struct hit {
        std::string path;
        std::string query;     // from "?" on; empty when there was none
        std::string unsealed;  // the query's JSON text, "-" when it did not unseal
    };

    // The answer to a question about one version.
    struct answer {
        answer(int32_t status_code, std::string body_text, std::string location_text = {}, bool stalls = false)
            : status(status_code), body(std::move(body_text)), location(std::move(location_text)), stall(stalls) {}

        int32_t status;
        std::string body;  // "{base}" stands for the server's base URL
        std::string location;
        bool stall;  // headers only, then silence
    };

    explicit update_test_server(const https_test_server::launcher& start = https_test_server::start_here)
        : server_("update_test_server.py", start, {key_pair_file()}) {
        write_file(server_.folder() + "/table.json", "{}");
    }

    bool is_running() const { return server_.is_running(); }
    std::string base_url() const { return server_.url(""); }
    std::string ca_path() const { return server_.ca_path(); }
    // Where the server keeps its public key, as the update client names it.
    const std::string& key_folder() const { return server_.folder(); }

    // Points the process at the server: its URL, its CA and its public key's folder. The time-outs
    // are short, for the stalled answers, yet generous for a loaded machine.
    void use(int64_t query_timeout_ms = 10000) const {
        ::setenv("KESTRIX_UPDATE_SERVER_URL", base_url().c_str(), 1);
        socket::http_settings settings;
        settings.ca_bundle_path = ca_path();
        settings.query_timeout_ms = query_timeout_ms;
        settings.low_speed_time_s = 3;
        socket::http_client::set_settings(settings);
        directory_manager::instance().set_directory(directory_manager::public_keys_directory, key_folder());
    }

    void set_answer(const std::string& endpoint, const product_version_info& version, const answer& given) {
        const version_number& n = version.get_version();
        const std::string key = endpoint + " " + version.get_product_name() + " " + std::to_string(n.major) + "." +
                                std::to_string(n.minor) + "." + std::to_string(n.build);
        nlohmann::json entry = {{"status", given.status}, {"body", given.body}, {"stall", given.stall}};
        if (!given.location.empty()) entry["location"] = given.location;
        table_[key] = entry;
        write_file(server_.folder() + "/table.json", table_.dump());
    }
    void clear_answers() {
        table_ = nlohmann::json::object();
        write_file(server_.folder() + "/table.json", table_.dump());
    }
    void set_latest(const product_version_info& version, const product_version_info& latest) {
        set_answer("latest-version", version, {200, latest.to_json_string()});
    }

    // A file served at /files/<name>; its URL.
    std::string put_file(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(server_.folder() + "/files");
        write_file(server_.folder() + "/files/" + name, bytes);
        return base_url() + "/files/" + name;
    }

    std::vector<hit> hits() const {
        std::vector<hit> result;
        std::ifstream in(server_.folder() + "/hits.log");
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            hit one;
            std::getline(fields, one.path, '\t');
            std::getline(fields, one.query, '\t');
            std::getline(fields, one.unsealed);
            result.push_back(one);
        }
        return result;
    }

private:
    // The client reads the server's public key once per process, at its first query: every
    // server of the process (a suite run again starts a new one) answers with the pair that the
    // first one made.
    static const std::string& key_pair_file() {
        static const temp_dir folder;
        static const std::string file = folder.file("update-server-private.pem");
        return file;
    }

    https_test_server server_;
    nlohmann::json table_ = nlohmann::json::object();
};

}  // namespace kelm::test
