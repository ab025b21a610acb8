// The update questions of a process whose public key file is missing: a program of its own,
// since the process reads the key once, at its first question.

#include "kelm/socket/update_query.h"

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/kelm/socket/update_test_server.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

TEST(update_query_without_key, one_error_then_every_query_goes_out_unsealed) {
    test::update_test_server server;
    ASSERT_TRUE(server.is_running());
    server.use();
    const test::temp_dir empty_keys;
    directory_manager::instance().set_directory(directory_manager::public_keys_directory, empty_keys.path() + "/");
    const product_version_info asked("brell", version_number(3, 2, 1), 0, timing::date_time(2024, 3, 5), "");

    const test::log_capture log;
    EXPECT_EQ(query_latest_version(asked), asked);
    EXPECT_EQ(query_latest_version(asked), asked);
    EXPECT_EQ(query_download_link(asked), "");

    const auto errors = log.texts(log_level_error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ERROR reading public key file : " + empty_keys.path() + "/127.0.0.1-public.pem. (", 0),
              0u)
        << errors[0];
    // The server refuses what it cannot unseal: two WARNING lines per question.
    EXPECT_EQ(log.texts(log_level_warning).size(), 6u);
    const auto hits = server.hits();
    ASSERT_EQ(hits.size(), 3u);
    for (const auto& hit : hits) {
        EXPECT_EQ(hit.query, "?egg=");
        EXPECT_EQ(hit.unsealed, "-");
    }
    ::unsetenv("KESTRIX_UPDATE_SERVER_URL");
}

}  // namespace
}  // namespace kelm::socket
