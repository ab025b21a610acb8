/*
 * Installs a sink in place of the platform's event log and checks that each write_to_event_log
 * call delivers one record, with source and text unchanged and a type derived from the code.
 */
#include "kelm/system/event_log.h"

#include <gtest/gtest.h>

#include "kelm/platform/event_log.h"

namespace kelm::win32 {
namespace {

TEST(write_to_event_log, writes_one_record_of_the_type_under_the_source) {
    std::vector<platform::event_record> records;
    platform::set_event_sink([&](const platform::event_record& record) { records.push_back(record); });
    struct case_t {
        int32_t code;
        platform::event_type type;
    };
    const case_t cases[] = {
        {-1, platform::event_type::information},
        {event_log_information_type, platform::event_type::information},
        {event_log_warning_type, platform::event_type::warning},
        {event_log_error_type, platform::event_type::error},
        {0x0008, platform::event_type::information},
    };
    for (const auto& c : cases) EXPECT_TRUE(write_to_event_log("QAV software", "thread stopped", c.code));
    // The sink refers to the local vector, so it is taken out before that vector goes out of
    // scope.
    platform::set_event_sink({});

    // ASSERT stops here on a wrong count, since the loop uses the record index for cases as well.
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(cases[i].code);
        EXPECT_EQ(records[i].source, "QAV software");
        EXPECT_EQ(records[i].text, "thread stopped");
        EXPECT_EQ(records[i].type, cases[i].type);
    }
}

}  // namespace
}  // namespace kelm::win32
