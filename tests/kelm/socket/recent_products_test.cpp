#include "kelm/socket/recent_products.h"

#include <gtest/gtest.h>

namespace kelm::socket {
namespace {

TEST(recent_products, one_entry_per_product_with_the_latest_in_front) {
    recent_product_list list;
    push_recent_product(list, "brell");
    push_recent_version(list, product_version_info("aurora", {1, 3, 0}, 0, timing::date_time(), ""));
    push_recent_product(list, "Brell");  // names are kept lower-cased
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get_product_name(), "brell");
    EXPECT_FALSE(list[0].has_version());
    EXPECT_EQ(list[1], product_version_info("aurora", {1, 3, 0}, 0, timing::date_time(), ""));

    push_recent_version(list, product_version_info("aurora", {1, 5, 2}, 1, timing::date_time(), ""));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], product_version_info("aurora", {1, 5, 2}, 1, timing::date_time(), ""));
    EXPECT_EQ(list[1].get_product_name(), "brell");
}

}  // namespace
}  // namespace kelm::socket
