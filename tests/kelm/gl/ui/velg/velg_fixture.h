#pragma once
// A clean toolkit per test: fixed font metrics (7 pixels a byte, 13 a line) and a fresh
// interface, destroyed with everything it owns at the end.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kelm/gl/ui/velg/fixed_metrics_backend.h"
#include "kelm/gl/ui/velg/item.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "tests/kelm/gl/ui/velg/recording_painter.h"

namespace kelm::velg::test {

inline constexpr int char_width = 7;
inline constexpr int line_height = 13;
// The workspace of the tests that lay windows out across it.
inline constexpr int workspace_width = 1000;
inline constexpr int workspace_height = 800;

// A plain item of any type id.
class test_item : public item {
public:
    test_item(const std::string& label, int id, int type = type_id::button) : item(label, id), type_(type) {}
    int get_type() const override { return type_; }

private:
    int type_;
};

// A skin image of a fixed size, for skins filled by hand.
class fixed_image : public skin_image {
public:
    explicit fixed_image(vec2i size) : size_(size) {}
    vec2i size() const override { return size_; }

private:
    vec2i size_;
};

class velg_test : public ::testing::Test {
protected:
    void SetUp() override {
        velg_interface::destroy_instance();
        metrics_ = std::make_shared<fixed_metrics_backend>(char_width, line_height);
        set_backend(metrics_);
    }
    void TearDown() override {
        velg_interface::destroy_instance();
        set_backend(nullptr);
    }

    velg_interface& ui() { return velg_interface::instance(); }
    // A key pressed and released; true when the press was handled.
    bool tap(int key) {
        int state = key_state_pressed;
        const bool taken = ui().on_key(key, state);
        int up = key_state_released;
        ui().on_key(key, up);
        return taken;
    }

    std::shared_ptr<fixed_metrics_backend> metrics_;
};

// The same with a recording painter installed for the test.
class velg_painter_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        set_painter(painter_);
    }
    void TearDown() override {
        set_painter(nullptr);
        velg_test::TearDown();
    }
    std::shared_ptr<recording_painter> painter_ = std::make_shared<recording_painter>();
};

}  // namespace kelm::velg::test
