// The HTTPS authorities setting: a process started with KESTRIX_HTTPS_CA_FILE trusts that CA
// from its first request on. The settings are taken when the process starts, so the test runs
// itself again as the child that makes the request.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kelm/socket/http_client.h"
#include "tests/kelm/socket/https_test_server.h"
#include "tests/support/child_test_run.h"

namespace kelm::socket {
namespace {

constexpr const char* url_variable = "KESTRIX_TEST_HTTPS_URL";

TEST(https_ca_setting, a_process_trusts_the_configured_authorities) {
    test::https_test_server server;
    ASSERT_TRUE(server.is_running());
    for (const bool configured : {true, false}) {
        SCOPED_TRACE(configured);
        std::vector<std::string> settings = {std::string(url_variable) + "=" + server.url("/hello")};
        if (configured) settings.push_back("KESTRIX_HTTPS_CA_FILE=" + server.ca_path());
        const int32_t status = test::run_child_tests("https_ca_setting_child.*", settings);
        ASSERT_NE(status, -1);
        // The child fails its request without the CA: the server's certificate is the test's own.
        EXPECT_EQ(status == 0, configured);
    }
}

TEST(https_ca_setting_child, gets_with_the_settings_the_process_started_with) {
    const char* url = std::getenv(url_variable);
    if (!url) GTEST_SKIP() << "runs as the child of a_process_trusts_the_configured_authorities";
    const http_client::http_response response = http_client::get(url);
    EXPECT_EQ(response.get_code(), 200);
    EXPECT_EQ(response.get_message(), "hello, kestrix\n");
}

}  // namespace
}  // namespace kelm::socket
