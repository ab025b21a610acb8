/*
 * Sends blocking GET requests to a local HTTPS server and checks the status, the body and the
 * warnings that a failure leaves in the log. The client settings are global: the suite installs
 * the server's CA and a long time-out, and a test that needs others saves the current ones and
 * puts them back right after its request. Log captures are opened before the request they observe.
 * Further tests cover an untrusted server, cancelling from another thread and parallel requests.
 */
#include "kelm/socket/http_client.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/kelm/socket/https_test_server.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

class http_client_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<test::https_test_server>();
        http_settings settings;
        settings.ca_bundle_path = server_->ca_path();
        // Long enough for a loaded machine; the stalling page sets its own.
        settings.query_timeout_ms = 30000;
        http_client::set_settings(settings);
    }
    static void TearDownTestSuite() {
        http_client::set_settings(http_settings{});
        server_.reset();
    }
    void SetUp() override { ASSERT_TRUE(server_->is_running()) << "the HTTPS test server did not start"; }

    // "{server}" becomes the test server's address, "{closed}" a loopback port nobody listens on.
    static std::string expand(std::string url) {
        const auto replace = [&](const std::string& name, const std::string& value) {
            // Replaces the first occurrence, and leaves a URL without the name as it is. It edits
            // expand's own copy of the URL, so the table rows keep their placeholders.
            if (const size_t at = url.find(name); at != std::string::npos) url.replace(at, name.size(), value);
        };
        replace("{server}", "127.0.0.1:" + std::to_string(server_->port()));
        replace("{closed}", "127.0.0.1:" + std::to_string(test::free_port(platform::socket_type::stream)));
        return url;
    }

    // The log files module "curl" under the log's root module.
    static std::vector<std::string> curl_warnings(const test::log_capture& capture) {
        std::vector<std::string> texts;
        for (const auto& message : capture.messages())
            if (message.module == "global.curl" && message.level == log_level_warning) texts.push_back(message.text);
        return texts;
    }

    static std::unique_ptr<test::https_test_server> server_;
};

std::unique_ptr<test::https_test_server> http_client_test::server_;

// A code of 0 stands for a request that got no usable HTTP answer. A 404 is an answer: it comes
// with its body and logs no warning.
struct get_case {
    std::string url;
    int32_t code;
    std::string body;
    std::string curl_error;  // the text of the one WARNING expected; empty: nothing logged
    int32_t timeout_ms = 0;  // 0: the suite's
};

TEST_F(http_client_test, get_gives_status_and_body_and_logs_failures) {
    const std::vector<get_case> cases = {
        {"https://{server}/hello", 200, "hello, kestrix\n", ""},
        {"https://{server}/headers", 200, "User-Agent: QAV Software\nAccept-Language: en-us,en;q=0.5\n", ""},
        {"https://{server}/missing", 404, "no such page\n", ""},
        {"https://{server}/redirect", 200, "hello, kestrix\n", ""},
        {"https://{server}/redirect-to-http", 0, "", "Unsupported protocol"},
        {"http://{server}/hello", 0, "", "Unsupported protocol"},
        {"https://{server}/redirect-loop", 0, "", "Number of redirects hit maximum amount"},
        {"https://{server}/stall", 0, "", "Timeout was reached", 1000},
        {"https://{closed}/hello", 0, "", "Couldn't connect to server"},
        {"https://{server}/empty-reply", 0, "", ""},
    };
    for (const get_case& row : cases) {
        const std::string url = expand(row.url);
        SCOPED_TRACE(url);
        // Restored straight after the request, so the 1000 ms of the stalling row does not cut
        // short the rows that follow it.
        const http_settings kept = http_client::get_settings();
        if (row.timeout_ms != 0) {
            http_settings settings = kept;
            settings.query_timeout_ms = row.timeout_ms;
            http_client::set_settings(settings);
        }
        const test::log_capture capture;
        const http_client::http_response response = http_client::get(url);
        http_client::set_settings(kept);
        EXPECT_EQ(response.get_code(), row.code);
        EXPECT_EQ(response.get_message(), row.body);
        // Redirect codes count as success as well: 200 and 399 pass, while 404 and the 0 of a
        // failed request do not.
        EXPECT_EQ(response.is_success(), row.code >= 200 && row.code <= 399);
        const std::vector<std::string> warnings = curl_warnings(capture);
        if (row.curl_error.empty()) {
            EXPECT_TRUE(warnings.empty());
        } else {
            // Comparing the whole vector also rejects a second warning. The text names the URL
            // that was asked for, even when a redirect led to the failure.
            EXPECT_EQ(warnings, std::vector<std::string>{"http_client::request_get " + url +
                                                         " failed with error : " + row.curl_error});
        }
    }
}

TEST_F(http_client_test, server_outside_the_trusted_authorities_is_refused) {
    http_settings settings = http_client::get_settings();
    const http_settings kept = settings;
    settings.ca_bundle_path.clear();  // the system's authorities, which never signed the test server
    http_client::set_settings(settings);
    const test::log_capture capture;
    const std::string url = server_->url("/hello");
    const http_client::http_response response = http_client::get(url);
    // Put back before the checks, since the later tests of the suite need the server's own CA
    // again.
    http_client::set_settings(kept);
    EXPECT_EQ(response.get_code(), 0);
    EXPECT_EQ(response.get_message(), "");
    EXPECT_EQ(curl_warnings(capture),
              std::vector<std::string>{"http_client::request_get " + url +
                                       " failed with error : SSL peer certificate or SSH remote key was not OK"});
}

// The far side accepts and never answers, so the request waits in its TLS handshake.
TEST_F(http_client_test, a_cancelled_get_ends_at_once) {
    test::raw_listener silent;
    const std::string url = "https://127.0.0.1:" + std::to_string(silent.port()) + "/hello";
    std::atomic<bool> cancel{false};
    const test::log_capture capture;
    http_client::http_response response;
    // The request needs a thread of its own, because get blocks until it is cancelled. The
    // response is written there and may be read here after the join.
    std::thread request([&] { response = http_client::get(url, &cancel); });
    // Once the connection is accepted the request is known to be under way, so the flag set next
    // interrupts a running request and not one that has yet to start.
    test::raw_stream accepted = silent.accept();
    ASSERT_NE(accepted.handle(), platform::invalid_socket_handle);
    cancel = true;
    request.join();
    EXPECT_TRUE(accepted.is_closed_by_peer());
    EXPECT_EQ(response.get_code(), 0);
    EXPECT_TRUE(capture.contains("http_client::request_get " + url + " cancelled", log_level_info));
    // Not the time-out: that would log a WARNING.
    EXPECT_TRUE(curl_warnings(capture).empty()) << testing::PrintToString(curl_warnings(capture));

    // Cancelled before it starts: no connection is made.
    EXPECT_EQ(http_client::get(url, &cancel).get_code(), 0);
    // The flag is still set from above. A wait of 0 is enough, as get has already returned and a
    // connection it had made would be queued by now.
    EXPECT_EQ(silent.accept(0).handle(), platform::invalid_socket_handle);
}

TEST_F(http_client_test, gets_run_side_by_side_on_several_threads) {
    // Sized before the threads start, so the references they hold stay valid; each thread writes
    // an element of its own and no lock is needed.
    std::vector<http_client::http_response> responses(6);
    std::vector<std::thread> threads;
    for (auto& response : responses)
        threads.emplace_back([&response] { response = http_client::get(server_->url("/redirect")); });
    for (auto& thread : threads) thread.join();
    for (const auto& response : responses) {
        EXPECT_EQ(response.get_code(), 200);
        EXPECT_EQ(response.get_message(), "hello, kestrix\n");
    }
}

}  // namespace
}  // namespace kelm::socket
