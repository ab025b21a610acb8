// GL contexts on real windows: creation logs, current-context records, commands from other
// threads, the GL events around a swap, destruction, and the state keepers on live GL state.
#include "kelm/gl/gl_context.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "kelm/gl/gl_debug_group.h"
#include "kelm/gl/gl_hooks.h"
#include "kelm/gl/gl_window.h"
#include "kelm/gl/state_keeper.h"
#include "kelm/log.h"
#include "kelm/system/display/buffer_swap_signal.h"
#include "tests/support/test_support.h"
#include "tests/support/x11_input.h"

namespace kelm::gl {
namespace {

// Exercises GL contexts on real windows and the keepers that restore GL state. The context tests
// compare three traces of an action: the captured log, the current-context record of the thread,
// and the order of events and commands in an event_recorder. The keeper tests set a state, change
// it while a keeper lives and read it back from GL afterwards. Everything works on the context
// current on the calling thread, and each window made takes over as current, so tests with two
// windows switch back explicitly.
size_t count_containing(const std::vector<std::string>& texts, const std::string& fragment) {
    size_t count = 0;
    for (const std::string& text : texts) count += text.find(fragment) != std::string::npos ? 1 : 0;
    return count;
}

// Returns with the new context current on this thread. A failed creation is not reported here, so
// callers check native_context(). Windows are 64 wide, so x positions of 100 and 200 do not
// overlap.
std::unique_ptr<gl_window> make_window(const char* title, int32_t x) {
    auto window = std::make_unique<gl_window>(title, x, 100, 64, 48, platform::ws_popup, true);
    window->create_context(true, 0, true);
    return window;
}

// Records the GL events (and anything else a test notes) in order, while it lives.
class event_recorder {
public:
    // Registers one hook for each of the four events and keeps the handles. The hooks hold a
    // pointer to this recorder, so it must stay where it is while they are registered.
    event_recorder() {
        for (const auto event : {gl_hooks::before_swap, gl_hooks::after_swap, gl_hooks::after_swap_done,
                                 gl_hooks::context_destroy})
            handles_.push_back(gl_hooks::instance().register_hook(event, [this](gl_hooks::gl_event fired) {
                // Events are kept as their numbers in text, so a test can put words such as
                // "command" into the same list and check the order of both.
                seen.push_back(std::to_string(fired));
                // Noted while the event fires, because destroy makes another context current again
                // before it returns.
                if (fired == gl_hooks::context_destroy) current_at_destroy = gl_context::get_current_context();
            }));
    }
    // Without this, a later swap would call a hook that points to a dead recorder.
    ~event_recorder() {
        for (const uint64_t handle : handles_) gl_hooks::instance().unregister_hook(handle);
    }

    std::vector<std::string> seen;
    // Stays null unless a context_destroy event is seen.
    gl_context* current_at_destroy = nullptr;

private:
    std::vector<uint64_t> handles_;
};

class gl_context_test : public ::testing::Test {
protected:
    void SetUp() override {
        window = make_window("kestrix gl_context_test", 100);
        ASSERT_NE(window->context().native_context(), nullptr) << "an X display with GL is needed (DISPLAY)";
    }

    // Declared before the window, so it captures the creation messages and outlives the window's
    // destruction.
    kelm::test::log_capture log;
    std::unique_ptr<gl_window> window;
};

TEST_F(gl_context_test, the_first_context_logs_the_limits_and_glew_once_and_falls_back_when_refused) {
    // A second context shows that the limits and the GLEW line are logged once for the process's
    // contexts and not once for each.
    auto second = make_window("kestrix gl_context_test 2", 200);
    ASSERT_NE(second->context().native_context(), nullptr);
    const std::vector<std::string> info = log.texts(log_level_info);
    EXPECT_EQ(count_containing(info, "GL - Max texture size "), 1u);
    EXPECT_EQ(count_containing(info, "GL - Max framebuffer size "), 1u);
    EXPECT_EQ(count_containing(info, "GLEW initialized successfully"), 1u);

    // The requested 4.6 compatibility context, or the driver's own with the fallback's lines.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 4.5 gives 45 and falls below 46, so the fallback messages are expected; 4.6 gives 46
    // and skips them.
    if (major * 10 + minor < 46) {
        // Twice, as both windows asked for the same context and were refused alike.
        EXPECT_EQ(count_containing(log.texts(log_level_warning), "Could not activate full OpenGL context ; using generic one."), 2u);
        EXPECT_EQ(count_containing(log.texts(log_level_error), "Could not allocate OpenGL context."), 2u);
    }
}

TEST_F(gl_context_test, make_current_and_release_keep_the_thread_record) {
    auto second = make_window("kestrix gl_context_test 2", 200);
    EXPECT_EQ(gl_context::get_current_context(), &second->context());
    EXPECT_TRUE(window->context().make_current());
    EXPECT_EQ(gl_context::get_current_context(), &window->context());
    // The thread only reads its own record, which starts empty although this thread has a context
    // current.
    std::thread([] { EXPECT_EQ(gl_context::get_current_context(), nullptr) << "records are per thread"; }).join();
    // Releasing clears the record as well as the GL binding.
    EXPECT_TRUE(window->context().release_current());
    EXPECT_EQ(gl_context::get_current_context(), nullptr);
}

TEST_F(gl_context_test, make_current_tries_ten_times_and_logs_each_failure) {
    // A capture of its own, started after the window was created, so the list can be compared
    // exactly.
    kelm::test::log_capture retries;
    // Two injected failures use up attempts 1 and 2, and attempt 3 succeeds. The success is logged
    // too because it came late, which makes three warnings.
    platform::fail_next_gl_make_current(2);
    EXPECT_TRUE(window->context().make_current());
    EXPECT_EQ(retries.texts(log_level_warning),
              (std::vector<std::string>{
                  "make_current : wglMakeCurrent() failed (attempt 1/10) : failure injected by a test",
                  "make_current : wglMakeCurrent() failed (attempt 2/10) : failure injected by a test",
                  "make_current : wglMakeCurrent() succeeded (attempt 3/10)"}));

    kelm::test::log_capture refusal;
    // Clears the record first; otherwise the context recorded by the success above could hide what
    // the failed call does to it.
    window->context().release_current();
    // Ten failures use up every attempt, giving ten warnings, none of them a success, and then one
    // error.
    platform::fail_next_gl_make_current(10);
    EXPECT_FALSE(window->context().make_current());
    EXPECT_EQ(refusal.texts(log_level_warning).size(), 10u);
    EXPECT_TRUE(refusal.contains("make_current : wglMakeCurrent() failed.", log_level_error));
    EXPECT_EQ(gl_context::get_current_context(), nullptr) << "no record of a failed make_current";
    // Clears the injected failures so that none reaches the clean-up or a later test.
    platform::fail_next_gl_make_current(0);
}

TEST_F(gl_context_test, a_swap_runs_posted_commands_then_events_2_3_4_and_wakes_the_swap_listeners) {
    event_recorder recorder;
    // Made before the swap, since it has to be listening when the swap signals.
    buffer_swap_signal listener;
    std::thread::id command_thread;
    // Posts from another thread and joins at once, so the recorder and command_thread are never
    // touched by two threads at the same time.
    std::thread([&] {
        window->context().post_command([&] {
            recorder.seen.push_back("command");
            command_thread = std::this_thread::get_id();
        });
    }).join();
    EXPECT_TRUE(recorder.seen.empty()) << "posting runs nothing";

    EXPECT_TRUE(window->context().swap_buffers());
    // The queue is emptied before the first event, so posted work is done by the time the
    // before_swap hooks run.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"command", "2", "3", "4"}));
    // The command runs on the thread that swaps, where the context is current, and not on the
    // thread that posted it.
    EXPECT_EQ(command_thread, std::this_thread::get_id());
    // A wait of 0 cannot block, so it succeeds only if the swap has already signalled.
    EXPECT_TRUE(listener.wait(0));

    recorder.seen.clear();
    window->context().swap_buffers();
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"2", "3", "4"})) << "a command runs once";
}

TEST_F(gl_context_test, commands_posted_by_a_command_wait_for_the_next_run) {
    std::vector<int> order;
    gl_context& context = window->context();
    // The command posts another one while the queue is being run. The new one waits for the next
    // run, so a command that keeps posting itself cannot hold up the current one.
    context.post_command([&] {
        order.push_back(1);
        context.post_command([&] { order.push_back(2); });
    });
    // Releasing runs the queue while the context is still current. Making it current again, below,
    // is the next run and picks up the second command.
    context.release_current();
    EXPECT_EQ(order, (std::vector<int>{1}));
    context.make_current();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(gl_context_test, destroy_fires_event_5_with_the_context_current_and_restores_the_one_before) {
    auto second = make_window("kestrix gl_context_test 2", 200);
    ASSERT_EQ(gl_context::get_current_context(), &second->context());
    // Created after both windows, so it sees only the events of the destroy.
    event_recorder recorder;
    // The context being destroyed is not the current one. It is made current for the event, so
    // hooks can still free their GL objects in it, and afterwards the second context is put back.
    window->context().destroy();
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"5"}));
    EXPECT_EQ(recorder.current_at_destroy, &window->context());
    EXPECT_EQ(gl_context::get_current_context(), &second->context());
    EXPECT_EQ(window->context().native_context(), nullptr);

    recorder.seen.clear();
    window->context().destroy();
    EXPECT_TRUE(recorder.seen.empty()) << "a second destroy does nothing";
}

TEST_F(gl_context_test, a_destroyed_context_fails_its_swap_with_every_event_and_drops_commands) {
    // Destroyed before the recorder exists, which keeps event 5 out of the list below.
    window->context().destroy();
    event_recorder recorder;
    bool ran = false;
    // The command is dropped with an error when it is posted and is not kept for later.
    window->context().post_command([&] { ran = true; });
    EXPECT_FALSE(window->context().swap_buffers());
    // The events fire even though the swap fails, so a hook that starts something before the swap
    // still gets its matching call after it.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.contains("Command sent to an invalid gl_context.", log_level_error));
    EXPECT_TRUE(log.contains("swap_buffers : SwapBuffers() failed", log_level_error));
}

TEST_F(gl_context_test, a_context_without_window_only_sets_the_swap_interval) {
    gl_context bare;
    // With a window handle of 0 no native context is made, and the record of the current one must
    // stay with the fixture's window.
    bare.init(0, false, -1, true);
    EXPECT_EQ(bare.native_context(), nullptr);
    EXPECT_EQ(gl_context::get_current_context(), &window->context()) << "nothing else changed";
}

TEST_F(gl_context_test, pixel_formats_are_the_displays_and_the_surface_is_the_window) {
    gl_context& context = window->context();
    // On this platform the device handle is the window handle itself.
    EXPECT_EQ(context.hdc(), window->hwnd());
    // The window's own format, and the display's choice for the default type, are real formats.
    EXPECT_GT(platform::describe_current_gl_pixel_format().id, 0);
    // A positive number is a usable format; -1 means that none was found or that the display could
    // not be asked. The log tells these two apart.
    EXPECT_GT(gl_context::check_format(window->hwnd(), 0), 0);
    // A 24-bit display has no 10-bit colour.
    EXPECT_EQ(gl_context::check_format(window->hwnd(), 3), -1);
    EXPECT_TRUE(log.contains("OPENGL FAILED to find a suitable pixel_format for context_type: 3", log_level_info));
    // Extensions by exact name only.
    EXPECT_TRUE(gl_context::has_wgl_extension("GLX_ARB_create_context"));
    // This is the beginning of the name found above, so a plain substring search would wrongly
    // accept it.
    EXPECT_FALSE(gl_context::has_wgl_extension("GLX_ARB_create"));
    // Without a window the display cannot be asked.
    EXPECT_EQ(gl_context::check_format(0, 0), -1);
    EXPECT_TRUE(log.contains("gl_context_win32::check_format() - unable to get function wglChoosePixelFormatARB",
                             log_level_error));

    // The probe asks through a hidden window of its own, gone afterwards, and answers as the
    // check does; the default type needs no probe.
    EXPECT_EQ(choose_pixel_format_for_type(0), -1);
    // Whether the display offers this type is not known in advance, so the probe is compared with
    // the check's answer. The two must also agree when that answer is -1.
    const int32_t multisampled = gl_context::check_format(window->hwnd(), 1);
    EXPECT_EQ(choose_pixel_format_for_type(1), multisampled);
    EXPECT_EQ(choose_pixel_format_for_type(3), -1);
    kelm::test::x11_input display;
    // A result of 0 means that no such window exists.
    EXPECT_EQ(display.find_window("dummy window"), 0u);
    EXPECT_EQ(gl_context::get_current_context(), &context) << "the probe leaves the current context alone";

    // A context asked about a window takes it as its surface; destroying gives it up.
    gl_context other;
    EXPECT_EQ(other.choose_format(window->hwnd(), 0), gl_context::check_format(window->hwnd(), 0));
    EXPECT_EQ(other.hdc(), window->hwnd());
    // The surface is given up even though this context never had a native context.
    other.destroy();
    EXPECT_EQ(other.hdc(), 0u);
}

// One GL state: how to set it to one of two distinct values and read it back.
struct kept_state {
    // The graphic state number that is handed to state_keeper.
    int32_t number;
    std::function<void(int)> set;  // 0 or 1
    // Integer, boolean and float states are all returned as floats, so one comparison serves the
    // whole table.
    std::function<std::vector<float>()> read;
};

// GL writes as many values as the parameter has and is not told the size of the buffer. Sixteen is
// room for a matrix, the largest read here. Asking for more than a parameter has leaves zeros at
// the end, which compare equal.
std::vector<float> floats_of(GLenum parameter, size_t count) {
    std::vector<float> values(16);
    glGetFloatv(parameter, values.data());
    values.resize(count);
    return values;
}

std::vector<kept_state> value_states() {
    // Builds a reader for integer states of up to four values. The parameter is captured by value
    // because the reader is used long after this call has returned.
    const auto ints = [](GLenum parameter) {
        return [parameter] {
            std::array<GLint, 4> values{};
            glGetIntegerv(parameter, values.data());
            return std::vector<float>(values.begin(), values.end());
        };
    };
    // Each setter maps 0 and 1 to two values that differ in the state under test. States 22 and 23
    // share one GL call, so each row varies its own factor and holds the other: 22 goes from
    // GL_SRC_ALPHA to GL_ONE with the destination at GL_ZERO. The numbers 21, 27 and 28 are absent
    // because the keepers cannot keep them, as a later test checks.
    return {
        {16, [](int v) { glColor4f(v, 0.5f, 0.25f, 1); }, [] { return floats_of(GL_CURRENT_COLOR, 4); }},
        {17, [](int v) { glClearColor(v, 0.5f, 0, 1); }, [] { return floats_of(GL_COLOR_CLEAR_VALUE, 4); }},
        {18, [](int v) { glLineWidth(1.0f + v); }, [] { return floats_of(GL_LINE_WIDTH, 1); }},
        {19, [](int v) { glPointSize(1.0f + v); }, [] { return floats_of(GL_POINT_SIZE, 1); }},
        {20, [](int v) { glPolygonMode(GL_FRONT_AND_BACK, v ? GL_LINE : GL_FILL); }, ints(GL_POLYGON_MODE)},
        {22, [](int v) { glBlendFunc(v ? GL_ONE : GL_SRC_ALPHA, GL_ZERO); }, ints(GL_BLEND_SRC)},
        {23, [](int v) { glBlendFunc(GL_ONE, v ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA); }, ints(GL_BLEND_DST)},
        {24, [](int v) { glViewport(v, 2, 30, 20); }, ints(GL_VIEWPORT)},
        {25, [](int v) { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, v ? GL_LINEAR : GL_NEAREST); },
         [] {
             // A filter belongs to the texture bound to GL_TEXTURE_2D, so setter, keeper and
             // reader must all see the same binding.
             GLint value = 0;
             glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
             return std::vector<float>{static_cast<float>(value)};
         }},
        {26, [](int v) { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, v ? GL_LINEAR : GL_NEAREST); },
         [] {
             GLint value = 0;
             glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
             return std::vector<float>{static_cast<float>(value)};
         }},
        {29, [](int v) { glDepthFunc(v ? GL_GREATER : GL_LESS); }, ints(GL_DEPTH_FUNC)},
        {30, [](int v) { glColorMask(GL_TRUE, v ? GL_FALSE : GL_TRUE, GL_TRUE, GL_TRUE); },
         [] {
             // Value 1 masks green alone, which reads back as 1, 0, 1, 1.
             std::array<GLboolean, 4> values{};
             glGetBooleanv(GL_COLOR_WRITEMASK, values.data());
             return std::vector<float>(values.begin(), values.end());
         }},
    };
}

TEST_F(gl_context_test, every_capability_state_comes_back_both_ways_and_untouched_ones_stay) {
    // Numbers 2 to 14 are the states that translate to a capability for glEnable and glDisable.
    for (int32_t number = 2; number <= 14; ++number) {
        const GLenum capability = engine::translate_graphic_state_to_gl(number);
        // Both starting points are needed: a keeper that could only enable, or only disable, would
        // pass one of them.
        for (const bool before : {false, true}) {
            SCOPED_TRACE(std::to_string(number) + (before ? " enabled" : " disabled"));
            before ? glEnable(capability) : glDisable(capability);
            {
                // The keeper reads the state when it is constructed and writes it back at the end
                // of the scope. Started enabled, the state is disabled inside and must be enabled
                // again after the brace.
                state_keeper keeper(number);
                before ? glDisable(capability) : glEnable(capability);
            }
            EXPECT_EQ(glIsEnabled(capability) == GL_TRUE, before);
            {
                // Nothing changes inside this scope, which catches a keeper that toggles the state
                // instead of restoring it.
                state_keeper keeper(number);
            }
            EXPECT_EQ(glIsEnabled(capability) == GL_TRUE, before);
        }
    }
    // GL keeps an error until it is read, so one check at the end covers the whole loop.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(gl_context_test, every_value_state_comes_back) {
    for (const kept_state& state : value_states()) {
        SCOPED_TRACE(state.number);
        state.set(0);
        const std::vector<float> before = state.read();
        {
            state_keeper keeper(state.number);
            state.set(1);
            // Without a real change inside the scope, a keeper that does nothing would pass.
            ASSERT_NE(state.read(), before) << "the table's two values differ";
        }
        EXPECT_EQ(state.read(), before);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(gl_context_test, a_blend_factor_comes_back_beside_the_other_factor_of_the_end) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    {
        // State 22 is the source factor alone, but GL sets both factors in one call. The keeper
        // therefore restores GL_SRC_ALPHA next to whatever destination is set when it ends, here
        // GL_ONE and not the GL_ONE_MINUS_SRC_ALPHA of the start.
        state_keeper keeper(22);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE);
}

TEST_F(gl_context_test, value_keepers_keep_the_parameters_no_state_number_names) {
    // These are addressed by their GL parameter and not by a state number. Setters that change a
    // pair or a box move only part of it: the scissor box goes from 1, 2, 30, 40 to 2, 2, 30, 41.
    // The matrix setters select their matrix mode first, since GL loads into the selected matrix.
    const std::vector<std::pair<GLenum, std::function<void(int)>>> parameters = {
        {GL_DEPTH_WRITEMASK, [](int v) { glDepthMask(v ? GL_FALSE : GL_TRUE); }},
        {GL_MODELVIEW_MATRIX, [](int v) { glMatrixMode(GL_MODELVIEW); glLoadIdentity(); glTranslatef(v, 2, 3); }},
        {GL_PROJECTION_MATRIX, [](int v) { glMatrixMode(GL_PROJECTION); glLoadIdentity(); glScalef(1 + v, 1, 1); }},
        {GL_TEXTURE_MATRIX, [](int v) { glMatrixMode(GL_TEXTURE); glLoadIdentity(); glScalef(1, 1 + v, 1); }},
        {GL_BLEND_EQUATION_RGB, [](int v) { glBlendEquationSeparate(v ? GL_MAX : GL_FUNC_ADD, GL_MIN); }},
        {GL_BLEND_EQUATION_ALPHA, [](int v) { glBlendEquationSeparate(GL_MIN, v ? GL_MAX : GL_FUNC_ADD); }},
        {GL_SCISSOR_BOX, [](int v) { glScissor(1 + v, 2, 30, 40 + v); }},
        {GL_SCISSOR_TEST, [](int v) { v ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST); }},
    };
    for (const auto& [parameter, set] : parameters) {
        SCOPED_TRACE(parameter);
        set(0);
        // Sixteen values are read for every parameter; for the shorter ones the rest stay zero on
        // both sides of the comparison.
        const std::vector<float> before = floats_of(parameter, 16);
        value_keeper keeper;
        // The keeper is empty until it fetches. release writes the value back and empties it, so
        // the two calls may be apart, with no scope tying them together.
        keeper.fetch(parameter);
        set(1);
        ASSERT_NE(floats_of(parameter, 16), before);
        keeper.release();
        EXPECT_EQ(floats_of(parameter, 16), before);
        keeper.release();  // empty now: nothing happens
        {
            // The same pair of steps bound to a scope. The release above has put the first value
            // back, so before is still the value to expect.
            const scoped_value kept(parameter);
            set(1);
        }
        EXPECT_EQ(floats_of(parameter, 16), before) << "a scope's value comes back at its end";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(gl_context_test, states_the_keepers_cannot_keep_are_reported_and_change_nothing) {
    // The first three numbers have a GL translation but no way to fetch their values; the last
    // three have no translation either.
    for (const int32_t number : {21, 27, 28, 0, 15, 31}) {
        // One capture per number, so a message for one cannot satisfy the check for the next.
        kelm::test::log_capture reports;
        // A width other than the usual 1 shows whether a failed keeper writes something of its own
        // over existing state.
        glLineWidth(3);
        {
            // The failure is reported twice: once when the fetch finds nothing to keep, and again
            // when the end of the scope has nothing to restore.
            state_keeper keeper(number);
        }
        EXPECT_EQ(floats_of(GL_LINE_WIDTH, 1), std::vector<float>{3});
        EXPECT_TRUE(reports.contains("value_keeper : could not fetch values : parameter not implemented", log_level_error))
            << number;
        EXPECT_TRUE(reports.contains("value_keeper::release : invalid parameter values", log_level_error)) << number;
        const bool translated = number == 21 || number == 27 || number == 28;
        // Checks presence and absence in one comparison: 15 must log the warning, 21 must not.
        EXPECT_EQ(reports.contains("graphic state not translated yet : " + std::to_string(number), log_level_warning),
                  !translated);
    }
}

TEST_F(gl_context_test, debug_groups_stay_off_by_default) {
    {
        // The group would push when constructed and pop when destroyed, so both ends are checked:
        // the depth inside the scope and the error state after it.
        gl_debug_group group("drawing", 7);
        GLint depth = 0;
        glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
        // GL counts its default group, so a depth of 1 means that nothing was pushed.
        EXPECT_EQ(depth, 1) << "no group pushed";
    }
    // A pop without a push would leave a stack underflow error here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no group popped";
}

}  // namespace
}  // namespace kelm::gl
