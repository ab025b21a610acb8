// The update questions against a local update server that unseals every query with its private
// key, so a query that reaches it intact is a correct seal.

#include "kelm/socket/update_query.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "kelm/log.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/kelm/socket/update_test_server.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

// Puts the latest-version and download-link questions to a local server and checks the answers,
// the log lines and the sealed query. The fixture tests share one server, started once and found
// through an environment variable, so a test that counts hits looks only at those since its own
// SetUp. Answers are registered per version, and tests that register one use version numbers of
// their own, so that an answer left behind by one does not reach another. The last test points the
// variable at a closed port and puts it back at its end.
product_version_info version(int32_t major, int32_t minor, int32_t build, const std::string& name = "brell") {
    return product_version_info(name, version_number(major, minor, build), 0, timing::date_time(2024, 3, 5), "");
}

// Standard base64 as it stands in the URL, unescaped.
const std::regex sealed_query_shape(
    "\\?egg=[A-Za-z0-9+/]+=*&iv=[A-Za-z0-9+/]+=*&hmac=[A-Za-z0-9+/]+=*&key=[A-Za-z0-9+/]+=*");

class update_query_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<test::update_test_server>();
        // A failed assertion returns from this function, so a server that did not start is not put
        // to use.
        ASSERT_TRUE(server_->is_running());
        server_->use();
    }
    static void TearDownTestSuite() {
        ::unsetenv("KESTRIX_UPDATE_SERVER_URL");
        // The settings hold for the whole process, so they go back to their defaults before the
        // server is destroyed and later suites do not inherit them.
        http_client::set_settings(http_settings{});
        server_.reset();
    }
    // The hits of this test.
    std::vector<test::update_test_server::hit> new_hits() const {
        const auto all = server_->hits();
        // The cap keeps the start inside the list even if it holds fewer hits than SetUp counted.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first_hit_, all.size())), all.end()};
    }
    void SetUp() override { first_hit_ = server_->hits().size(); }

    // Static because the suite functions create and destroy it, while gtest builds a new fixture
    // object for each test.
    static std::unique_ptr<test::update_test_server> server_;
    size_t first_hit_ = 0;
};
std::unique_ptr<test::update_test_server> update_query_test::server_;

TEST_F(update_query_test, urls_and_key_file_come_from_the_settings) {
    EXPECT_EQ(update_server_url(), server_->base_url());
    EXPECT_EQ(make_update_url("latest-version"), server_->base_url() + "/latest-version");
    // Only the host names the key file: scheme, user, port, path and query are left out, and so
    // are the brackets of an IPv6 address.
    EXPECT_EQ(update_key_file_path("https://user@updates.example.org:8443/x?y"),
              server_->key_folder() + "/updates.example.org-public.pem");
    EXPECT_EQ(update_key_file_path("https://[::1]:8443"), server_->key_folder() + "/::1-public.pem");
}

TEST_F(update_query_test, query_string_carries_the_three_parts_only_together) {
    update_envelope envelope;
    envelope.payload = "{}";
    envelope.wrapped_key = {1, 2};
    envelope.iv = {3};
    // These two bytes encode to "+/8=", so the expected text also shows that plus, slash and
    // padding enter the query unescaped.
    envelope.mac = {0xfb, 0xff};
    EXPECT_EQ(envelope.to_query(), "?egg=e30=&iv=Aw==&hmac=+/8=&key=AQI=");
    // Clears one part at a time. Whichever is missing, the other two are left out as well and only
    // the payload remains.
    for (crypto::byte_vector update_envelope::*part :
         {&update_envelope::wrapped_key, &update_envelope::iv, &update_envelope::mac}) {
        update_envelope partial = envelope;
        (partial.*part).clear();
        EXPECT_EQ(partial.to_query(), "?egg=e30=");
    }
    EXPECT_EQ(update_envelope{}.to_query(), "?egg=");
}

TEST_F(update_query_test, each_seal_is_fresh_and_of_the_same_shape) {
    update_envelope plain;
    plain.payload = version(3, 2, 1).to_json_string();
    const std::string first = make_update_envelope(plain).to_query();
    const std::string second = make_update_envelope(plain).to_query();
    // The same payload is sealed twice: the text must differ, while the length stays equal because
    // each part keeps its size.
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(std::regex_match(first, sealed_query_shape)) << first;
    EXPECT_TRUE(std::regex_match(second, sealed_query_shape)) << second;
}

TEST_F(update_query_test, latest_version_is_read_from_the_unsealed_answer) {
    const product_version_info asked = version(3, 2, 1);
    const product_version_info latest = version(3, 2, 7);
    server_->set_latest(asked, latest);
    EXPECT_EQ(query_latest_version(asked), latest);
    // The repeated question must reach the server again, so an answer remembered from the first
    // call would fail the hit count below.
    EXPECT_EQ(query_latest_version(asked), latest);
    const auto hits = new_hits();
    ASSERT_EQ(hits.size(), 2u);
    for (const auto& hit : hits) {
        EXPECT_EQ(hit.path, "/latest-version");
        // The server read the compact JSON record back out of the seal.
        EXPECT_EQ(hit.unsealed, asked.to_json_string());
        EXPECT_TRUE(std::regex_match(hit.query, sealed_query_shape)) << hit.query;
    }
    // Each call seals anew, so even equal questions travel as different queries.
    EXPECT_NE(hits[0].query, hits[1].query);
}

TEST_F(update_query_test, failed_latest_version_answers_give_the_asked_version) {
    struct failure_case {
        const char* name;
        test::update_test_server::answer answer;
        // Also decides the expected failed flag: 0 warnings means a valid answer, anything else a
        // failure.
        size_t warnings;
    };
    const failure_case cases[] = {
        {"empty body", {200, ""}, 0},
        {"not found", {404, "no such product\n"}, 2},
        {"not json", {200, "<html>maintenance</html>"}, 2},
        {"json but no record", {200, "[1,2]"}, 2},
        {"stalled", {200, "", "", true}, 2},
    };
    int32_t build = 100;
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting up first gives the cases builds 101 to 105, so each has its own registered
        // answer.
        const product_version_info asked = version(3, 2, ++build);
        server_->set_answer("latest-version", asked, c.answer);
        // Opened inside the loop, so the warnings of one case are not counted for the next.
        const test::log_capture log;
        bool failed = false;
        EXPECT_EQ(query_latest_version(asked, nullptr, &failed), asked);
        EXPECT_EQ(log.texts(log_level_warning).size(), c.warnings);
        EXPECT_EQ(failed, c.warnings != 0) << "an empty body says the version is the latest";
    }
}

// Needs no server, since it hands the text straight to the reader.
TEST(update_answer, damaged_members_read_as_their_defaults) {
    product_version_info latest;
    ASSERT_TRUE(read_latest_version_answer(
        R"({"product_name":"brell","flags":1e300,"version":{"major":3,"minor":1e20,"build":-1e300}})", latest));
    EXPECT_EQ(latest.get_product_name(), "brell");
    // 1e300 does not fit the flags and reads as 0. In the version, major 3 survives while minor
    // and build, also out of range, become 0, giving 3.0.0.
    EXPECT_EQ(latest.get_flags(), 0);
    EXPECT_EQ(latest.get_version(), version_number(3, 0, 0));
    EXPECT_FALSE(read_latest_version_answer("[1]", latest));
    EXPECT_FALSE(read_latest_version_answer("{\"product_name\":", latest));
    // The two failed reads must leave the record as the successful one filled it.
    EXPECT_EQ(latest.get_product_name(), "brell");
}

TEST_F(update_query_test, not_found_logs_the_question_then_the_body) {
    const product_version_info asked = version(3, 4, 0);
    server_->set_answer("latest-version", asked, {404, "no such product"});
    const test::log_capture log;
    query_latest_version(asked);
    const auto warnings = log.texts(log_level_warning);
    // Stops the test here if a line is missing, so the indexing below stays in range.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Query latest version for version " + asked.to_json_string() + " returned status 404");
    EXPECT_EQ(warnings[1], "no such product");
}

TEST_F(update_query_test, download_link_answers) {
    const product_version_info asked = version(5, 3, 1);
    // The server puts its own base URL in place of {base}, as the expected link shows.
    server_->set_answer("download-link", asked, {200, "{base}/files/x.exe"});
    EXPECT_EQ(query_download_link(asked), server_->base_url() + "/files/x.exe");

    // A redirect is followed to the final body.
    const product_version_info moved = version(5, 3, 2);
    // The third value is the redirect target. The link must come from the file there, not from the
    // "moved" body.
    server_->set_answer("download-link", moved, {302, "moved", "/files/link.txt"});
    server_->put_file("link.txt", "https://mirror.example.org/x.exe");
    EXPECT_EQ(query_download_link(moved), "https://mirror.example.org/x.exe");

    // No answer is registered for this version, so the server replies 404 and the link stays
    // empty.
    const product_version_info unknown = version(5, 3, 3);
    const test::log_capture log;
    EXPECT_EQ(query_download_link(unknown), "");
    const auto warnings = log.texts(log_level_warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Get URL for " + unknown.get_installer_name() + " returned with status : 404");
}

TEST_F(update_query_test, reachability_and_a_server_that_is_gone) {
    EXPECT_TRUE(is_update_server_reachable());
    // A port just found free has no listener, so the connection attempt fails instead of getting
    // an HTTP status.
    const std::string closed =
        "https://127.0.0.1:" + std::to_string(test::free_port(platform::socket_type::stream));
    ::setenv("KESTRIX_UPDATE_SERVER_URL", closed.c_str(), 1);
    EXPECT_FALSE(is_update_server_reachable());
    // No connection: status 0, an empty link.
    const test::log_capture log;
    // The download test registers a link for this same version, but on the shared server, which
    // this question must not reach.
    EXPECT_EQ(query_download_link(version(5, 3, 1)), "");
    EXPECT_TRUE(log.contains("returned with status : 0", log_level_warning));
    ::setenv("KESTRIX_UPDATE_SERVER_URL", server_->base_url().c_str(), 1);
}

}  // namespace
}  // namespace kelm::socket
