// Ctrl+C and Ctrl+V of a label being edited against the system clipboard, with another X client
// (xclip) on the other side.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/platform/clipboard.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/xclip.h"

namespace kelm::velg::test {
namespace {

using kelm::test::paste_elsewhere;
using kelm::test::run_xclip;

class label_clipboard_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ASSERT_TRUE(platform::clipboard_session().is_open()) << "an X display is needed (DISPLAY)";
    }
    std::unique_ptr<label> editing(const std::string& text, int mode) {
        auto made = std::make_unique<label>(text, 7);
        made->set_text_mode(mode);
        made->set_editable(true);
        made->set_edit_mode(true);
        return made;
    }
    // Another program takes the clipboard with the text. xclip forks before it owns the
    // selection: the text is read here once it is there, and served a second time for the paste.
    static void copy_elsewhere(const std::string& text) {
        run_xclip("xclip -i -selection clipboard -loops 2", text);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (platform::clipboard_session().get_text() != text && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void ctrl(label& target, int virtual_key) {
        metrics_->set_modifier_keys({true, false, false});
        int state = key_state_pressed;
        EXPECT_TRUE(target.key_event(virtual_key, state));
        metrics_->set_modifier_keys({});
    }
};

TEST_F(label_clipboard_test, ctrl_c_copies_the_selection_and_without_one_leaves_the_clipboard_alone) {
    auto edited = editing("copy this part", 0);
    edited->set_selection(5, 9);
    ctrl(*edited, 'C');
    EXPECT_EQ(paste_elsewhere(), "this");
    edited->set_selection(2, 2);
    ctrl(*edited, 'C');
    EXPECT_EQ(paste_elsewhere(), "this");
    EXPECT_EQ(edited->get_label(), "copy this part");
}

TEST_F(label_clipboard_test, ctrl_v_replaces_the_selection_under_the_rules_of_the_mode) {
    copy_elsewhere("pasted\nline");
    auto edited = editing("one two", 0);
    edited->set_selection(4, 7);
    ctrl(*edited, 'V');
    EXPECT_EQ(edited->get_label(), "one pasted line");
    EXPECT_EQ(edited->get_caret(), 15);

    copy_elsewhere("12a");
    auto number = editing("5", 3);
    ctrl(*number, 'V');
    EXPECT_EQ(number->get_label(), "5");
    copy_elsewhere("1,25");
    ctrl(*number, 'V');
    EXPECT_EQ(number->get_label(), "1.25");
}

}  // namespace
}  // namespace kelm::velg::test
