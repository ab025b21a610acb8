/*
 * Checks a list of recently used products that holds one entry per product and keeps the latest
 * choice in front. Entries come in by name, with a full version record, or through a text that
 * carries both, and the cases then read back the order and the front entry. Order is compared as
 * one joined text of names.
 */
#include "kelm/socket/recent_products.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm::socket {
namespace {

TEST(recent_products, one_entry_per_product_with_the_latest_in_front) {
    recent_product_list list;
    push_recent_product(list, "brell");
    push_recent_product_version(list, product_version_info("aurora", {1, 3, 0}, 0, timing::date_time(), ""));
    // The list stands at aurora, brell here, so this must find the existing entry and bring it
    // forward, not add a third.
    push_recent_product(list, "Brell");  // names are kept lower-cased
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get_product_name(), "brell");
    EXPECT_FALSE(list[0].has_version());
    EXPECT_EQ(list[1], product_version_info("aurora", {1, 3, 0}, 0, timing::date_time(), ""));

    push_recent_product_version(list, product_version_info("aurora", {1, 5, 2}, 1, timing::date_time(), ""));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], product_version_info("aurora", {1, 5, 2}, 1, timing::date_time(), ""));
    EXPECT_EQ(list[1].get_product_name(), "brell");
}

std::string names(const recent_product_list& list) {
    std::string joined;
    for (const product_version_info& entry : list) joined += entry.get_product_name() + " ";
    return joined;
}

TEST(recent_products, a_chosen_product_swaps_places_with_the_front) {
    struct choice_case {
        std::vector<const char*> chosen;
        const char* list;
    };
    // Traced for c, b, a, c: the pushes give c, then b c, then a b c. Choosing c swaps it with a
    // and gives c b a, where a plain move to the front would give c a b.
    const choice_case cases[] = {
        {{"a", "b", "a"}, "a b "},
        {{"a", "b", "a", "c"}, "c a b "},
        {{"a", "b", "b"}, "b a "},
        {{"c", "b", "a", "b"}, "b a c "},  // the second swaps with the first
        {{"c", "b", "a", "c"}, "c b a "},  // the third: the former front takes its place
    };
    for (const choice_case& c : cases) {
        recent_product_list list;
        for (const char* name : c.chosen) push_recent_product(list, name);
        EXPECT_EQ(names(list), c.list) << c.chosen.size();
    }
}

TEST(recent_products, a_version_text_is_taken_only_when_it_names_a_version) {
    recent_product_list list;
    push_recent_product(list, "brell");
    push_recent_product(list, "aurora");
    EXPECT_TRUE(push_recent_version_text(list, "brell_v_5_2_4_x64"));
    EXPECT_EQ(names(list), "brell aurora ");
    EXPECT_EQ(list.front().get_version(), (version_number{5, 2, 4}));
    // A refused text must change neither the order nor the version already held; a version of all
    // zeros counts as none.
    for (const char* text : {"", "brell", "brell_v_5_x64", "brell_v_0_0_0_x64"}) {
        EXPECT_FALSE(push_recent_version_text(list, text)) << text;
        EXPECT_EQ(names(list), "brell aurora ") << text;
        EXPECT_EQ(list.front().get_version(), (version_number{5, 2, 4})) << text;
    }
}

}  // namespace
}  // namespace kelm::socket
