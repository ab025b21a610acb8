// The System Configuration dialog: a tab widget whose pages show the target product, project and
// arguments, the network adapter and multicast group, the start options and the software update
// of this node. The refresh finds every item again by id and skips the ones that are gone.

#include <initializer_list>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "kelm/socket/gui/controller_gui_items.h"
#include "kelm/socket/gui/product_choice.h"
#include "kelm/system/display_ui/edid_ui.h"
#include "kelm/system/display_ui/mosaic_ui.h"

namespace kelm::socket {
namespace {

using namespace controller_items;

constexpr int page_width = 600;
constexpr int page_height = 400;
constexpr int caption_width = 70;
constexpr int field_width = 200;
constexpr int drop_down_height = 100;
constexpr int slider_width = 240;
// The upper end of all three start option sliders, five minutes; the lower end is 0.
constexpr int slider_limit = 300;  // s
// Two columns fill the width of the update page: 2 * 300 = 600.
constexpr int column_width = 300;
constexpr int column_height = 360;
constexpr int column_margin = 10;
constexpr int state_icon_size = 64;
constexpr int close_button_element = 12;

struct choice {
    const char* text;
    int32_t id;
};

// The ids are what the settings store: an edit copies the chosen id into update_prefs, and the
// refresh selects the entry by it. Giving an entry another id would change the meaning of settings
// already saved.
const choice check_frequencies[] = {{"At startup", -1}, {"Daily", 1}, {"Weekly", 7}, {"Monthly", 30}};
const choice update_actions[] = {{"Do nothing", 0}, {"Download only", 1}, {"Download and Install", 2}};

// A page's look: margin and spacing 10, its background, children from the left.
void style_page(velg::widget& page) {
    page.set_margin(10);
    page.set_spacing(10);
    page.set_draw_frame(true);
    page.set_child_alignment(align_start, align_centre);
}

// A page of the tab widget: named by its title, with the page id.
velg::widget* add_widget(velg::tab_widget& tabs, int page_id, const std::string& title) {
    // The page is in the tab widget before it has any content; callers fill it through the
    // returned pointer.
    auto* page = new velg::widget(title, page_id, true, false, true, {0, 0});
    tabs.insert_tab(page);
    return page;
}

// A page holding one of the display windows.
void add_display_page(velg::tab_widget& tabs, int page_id, const std::string& title, velg::widget* window) {
    velg::widget* page = add_widget(tabs, page_id, title);
    page->set_layout_mode(velg::layout_horizontal);
    style_page(*page);
    page->insert_item(window);
}

// Adds the items from left to right in the order given. An empty list makes an empty row for the
// caller to fill, as the update buttons do.
velg::widget* make_row(std::initializer_list<velg::item*> items) {
    velg::widget* row = make_widget("", invalid_id, velg::layout_horizontal, 0, 0);
    for (velg::item* item : items) row->insert_item(item);
    return row;
}

velg::label* make_caption(const std::string& text, int width = caption_width) {
    auto* made = new velg::label(text, invalid_id);
    made->set_size(width, cell_height);
    return made;
}

// A grey caption read from the left, at its own width unless one is given.
velg::label* make_grey_caption(const std::string& text, int width = 0) {
    auto* made = new velg::label(text, invalid_id);
    if (width > 0) made->set_size(width, cell_height);
    made->set_alignment(align_start, align_centre);
    made->set_colors(grey, grey);
    return made;
}

// An editable field that starts empty. The refresh fills in the arguments, while the new project's
// name is set when the panel is built.
velg::label* make_field(int32_t id, int width) {
    velg::label* made = make_label("", id, element_header, width);
    made->set_editable(true);
    made->set_text_mode(0);
    return made;
}

velg::combo* make_combo(int32_t id, const std::string& tooltip, int width, int drop_down) {
    auto* made = new velg::combo(tooltip, id);
    made->set_size(width, cell_height);
    // A height of 0 leaves the drop-down at the toolkit's own limit.
    if (drop_down > 0) made->set_drop_down_max_height(drop_down);
    return made;
}

// The entries are fixed, so unlike the product and adapter combos this one is filled here, and a
// refresh only moves the selection.
velg::combo* make_choice_combo(int32_t id, const std::string& tooltip, int width, std::span<const choice> choices) {
    velg::combo* made = make_combo(id, tooltip, width, 0);
    for (const choice& entry : choices) made->insert_item({entry.text, entry.id});
    return made;
}

velg::slider* make_seconds_slider(const std::string& caption, int32_t id, int64_t milliseconds,
                                  const std::string& tooltip) {
    // Whole seconds only, as the division is between integers: 2500 ms starts the slider at 2. The
    // refresh that follows the opening of the dialog sets it to 2.5.
    auto* made = new velg::slider(caption, id, static_cast<double>(milliseconds / 1000), 0, slider_limit);
    made->set_size(slider_width, cell_height);
    made->set_tooltip(tooltip);
    return made;
}

// A square button that shows a skin element in place of text. It makes both the adapter refresh
// button and the update state icon, whose element the refresh exchanges.
velg::button* make_image_button(int32_t id, int32_t element, int size) {
    auto* made = new velg::button("", id);
    made->set_skin_type(element);
    made->set_size(size, size);
    return made;
}

velg::widget* make_column(int across) {
    velg::widget* made = make_widget("", invalid_id, velg::layout_vertical, column_margin, 0);
    made->set_size(column_width, column_height);
    made->set_scroll_policy(velg::scroll_never, velg::scroll_never);
    made->set_child_alignment(across, align_centre);
    return made;
}

// The cast is unchecked, so the type id must be the one that belongs to item_type. The result is
// null when the item does not exist, as when the dialog is closed, and callers test for that.
template <typename item_type>
item_type* find_item(int32_t id, int type) {
    return static_cast<item_type*>(velg::velg_interface::instance().get_item(id, type));
}

}  // namespace

// Takes the configuration dialog down with the controller. Its display pages were given a pointer
// to the agent's mosaic control, and its events are handled by this class.
controller_gui::~controller_gui() {
    // Asks for a toolkit that is already there; without one there is no dialog to remove.
    velg::velg_interface* toolkit = velg::velg_interface::existing();
    if (!toolkit) return;
    const int32_t tabs = id(gui_offset::configuration_tabs);
    // The loop runs over a copy of the list, because removing a box changes the toolkit's own
    // list.
    for (velg::message_box* box : std::vector<velg::message_box*>(toolkit->get_pop_ups()))
        if (box->get_item(tabs, velg::type_id::tab_widget)) toolkit->remove_pop_up(box, true);
}

// Finds the tab widget of a dialog that still waits for its answer. A configuration dialog that
// has been answered but is still listed is removed on the way, so its tabs, which have the same
// id, cannot be mistaken for those of a new dialog. Null tells the caller that none is open.
velg::tab_widget* controller_gui::open_configuration_tabs() {
    velg::velg_interface& toolkit = velg::velg_interface::instance();
    const int32_t tabs = id(gui_offset::configuration_tabs);
    // A copy again, since the loop may remove boxes from the list it walks.
    for (velg::message_box* box : std::vector<velg::message_box*>(toolkit.get_pop_ups())) {
        velg::item* found = box->get_item(tabs, velg::type_id::tab_widget);
        if (!found) continue;
        if (box->is_awaiting_answer()) return static_cast<velg::tab_widget*>(found);
        toolkit.remove_pop_up(box, true);
    }
    return nullptr;
}

void controller_gui::show_configuration_dialog(int tab) {
    std::lock_guard lock(agent_.mutex_);
    // An open dialog only changes its page; building a second one would put every item id on the
    // screen twice.
    if (auto* tabs = open_configuration_tabs()) {
        tabs->set_current_tab(tab);
        return;
    }
    // Has to happen before the panel is built, which copies the name into the new project field. A
    // project chosen earlier is kept.
    if (agent_.target_project_.empty()) agent_.target_project_ = selected_systems_project();
    velg::event apply(velg::type_id::button, id(gui_offset::apply_configuration));
    apply.event_type = velg::event_kind::action;
    apply.b_value = true;
    // Cancel is the same event without an id, so it never reaches apply_configuration. It does not
    // take back edits: those were stored and saved on this node as they were made, and Cancel only
    // keeps them from being sent to the selected systems.
    velg::event cancel = apply;
    cancel.id = invalid_id;
    cancel.b_value = false;
    auto* box = new velg::message_box("System Configuration", "", invalid_id, {0, 0}, true,
                                      velg::message_box_button("Apply", 1, apply, platform::vk_return),
                                      velg::message_box_button("Cancel", 0, cancel, platform::vk_escape),
                                      create_configuration_panel(tab));
    box->set_fixed(true);
    velg::velg_interface::instance().push_message_box(box, true);
}

// Builds all pages at once, whichever is shown first. Most items start with placeholder values,
// and refresh_product_panel, which finds them by the ids given here, puts in the real ones. An
// item with a wrong or missing id would keep its placeholder.
velg::widget* controller_gui::create_configuration_panel(int tab) {
    std::lock_guard lock(agent_.mutex_);
    auto* outer = new velg::widget("", invalid_id, true, false, true, {0, 0});
    auto* tabs = new velg::tab_widget("", id(gui_offset::configuration_tabs), true, false, true, {0, 0}, false);
    tabs->set_close_button(false, close_button_element);
    tabs->set_minimize_allowed(false);
    outer->insert_item(tabs);

    velg::widget* product = add_widget(*tabs, 0, "Product Selection");
    product->set_size(page_width, page_height);
    style_page(*product);
    product->insert_item(make_row({make_caption("Product : "),
                                   make_combo(id(gui_offset::product_combo), "", field_width, 0)}));
    product->insert_item(make_row({make_caption("Version : "),
                                   make_combo(id(gui_offset::version_combo), "", field_width, drop_down_height)}));
    product->insert_item(make_row({make_caption("Project : "),
                                   make_combo(id(gui_offset::project_combo), "", field_width, drop_down_height)}));
    velg::label* new_name = make_field(id(gui_offset::new_project_label), field_width);
    // A project that is none of this node's shows here, as the name that Apply sends.
    new_name->set_label(agent_.target_project_);
    // The empty caption is as wide as the others, 70, so the field lines up with the combos above
    // it.
    velg::widget* new_project = make_row({make_caption(""), new_name});
    // The row needs an id of its own because refresh_product_panel passes it to fill_project_combo
    // along with the project combo; it starts hidden.
    new_project->set_id(id(gui_offset::new_project_row));
    new_project->set_visible(false);
    product->insert_item(new_project);
    auto* arguments = new velg::widget("Arguments", invalid_id, true, false, true, {0, 0});
    style_page(*arguments);
    // Opens the command line dialog, which edits the same argument line as the field beside it.
    auto* more = new velg::button("", id(gui_offset::arguments_button));
    more->set_skin_type(element_new);
    more->set_max_size(cell_height, cell_height);
    arguments->insert_item(
        make_row({make_caption("Arguments : "), make_field(id(gui_offset::arguments_label), 180), more}));
    product->insert_item(arguments);

    velg::widget* network = add_widget(*tabs, 1, "Network Configuration");
    tabs->set_size(page_width, page_height);
    style_page(*network);
    auto* refresh = make_image_button(id(gui_offset::refresh_adapters), element_refresh, cell_height);
    network->insert_item(make_row(
        {make_caption("Adapter :"),
         make_combo(id(gui_offset::adapter_combo),
                    "Select the network adapter to use. All the instances of Kestrix that need to cooperate must be "
                    "on the same subnet",
                    field_width, drop_down_height),
         refresh}));
    // Unticked only until the refresh sets it from kx_use_multicast_ui_state; the start option
    // boxes further down begin in the same way.
    velg::toggle* multicast = make_check(id(gui_offset::use_multicast), false);
    multicast->set_tooltip("Multicast should be used unless the networking infrastructure does not support it");
    // The address is a placeholder that the refresh replaces with the configured one.
    velg::label* address = make_label("236.10.10.10", id(gui_offset::multicast_address), element_header, 140);
    address->set_editable(true);
    address->set_tooltip("Valid multicast addresses are in the range 224.0.0.0 - 239.255.255.255 inclusive");
    network->insert_item(make_row({multicast, new velg::label("Use Multicast", invalid_id), address}));

    velg::widget* start = add_widget(*tabs, 2, "Start Options");
    start->set_size(page_width, page_height);
    style_page(*start);
    const system_info& self = agent_.self_;
    start->insert_item(make_row({make_check(id(gui_offset::node_start_toggle), false),
                                 make_grey_caption("Run Kestrix on system startup")}));
    start->insert_item(make_seconds_slider("Kestrix startup delay (s)", id(gui_offset::startup_delay_slider),
                                           self.startup_delay, "Sets the delay after which Kestrix will start"));
    start->insert_item(make_row({make_check(id(gui_offset::target_start_toggle), false),
                                 make_grey_caption("Run local target when Kestrix starts")}));
    start->insert_item(make_seconds_slider("Run local target timeout (s)", id(gui_offset::target_start_slider),
                                           self.auto_run_target_timeout,
                                           "Sets the delay after which the local target will be started"));
    start->insert_item(make_seconds_slider(
        "Quit local target timeout (s)", id(gui_offset::target_quit_slider), self.quit_target_timeout,
        "Sets the delay after which the local target will be killed if the target did not quit cleanly"));
    // Switching to a smaller page does not shrink the dialog.
    product->set_min_size(start->get_width(), product->get_min_size().y);

    velg::widget* update = add_widget(*tabs, 3, "Software Update");
    velg::widget* columns = make_widget("", invalid_id, velg::layout_horizontal, 0, 0);
    columns->set_size(page_width, page_height);
    columns->set_draw_frame(true);
    columns->set_scroll_policy(velg::scroll_never, velg::scroll_never);
    update->insert_item(columns);
    velg::widget* left = make_column(align_start);
    // Two thirds of the column go to the caption, 300 * 2 / 3 = 200, and the combo gets the rest
    // less 20, which is 80. Multiplying first keeps the integer division exact.
    const int caption = column_width * 2 / 3;
    const int field = column_width - caption - 20;
    velg::toggle* automatic = make_check(id(gui_offset::automatic_update_check), agent_.settings_.update_prefs.enabled);
    left->insert_item(make_row({automatic, make_grey_caption("Automatically check local target for available update",
                                                             column_width)}));
    left->insert_item(make_row({make_grey_caption("Check for update : ", caption),
                                make_choice_combo(id(gui_offset::update_frequency_combo),
                                                  "Select the frequency at which to check for updates", field,
                                                  check_frequencies)}));
    left->insert_item(make_row({make_grey_caption("When an update is available : ", caption),
                                make_choice_combo(id(gui_offset::update_action_combo),
                                                  "Select what to do when an update is available", field,
                                                  update_actions)}));
    columns->insert_item(left);
    velg::widget* right = make_column(align_centre);
    right->insert_item(new velg::label("", invalid_id));
    right->insert_item(new velg::label(get_product_display_name(self.target_pvi), id(gui_offset::local_target_label)));
    // Icon and text begin as the state for element_valid; refresh_update_items replaces both with
    // the actual state.
    right->insert_item(make_image_button(id(gui_offset::update_state_icon), element_valid, state_icon_size));
    right->insert_item(new velg::label(update_state_tooltips().at(element_valid), id(gui_offset::update_state_label)));
    right->insert_item(new velg::label("", invalid_id));
    velg::widget* buttons = make_row({});
    // Three buttons share the column inside its margins: (300 - 2 * 10) / 3 is 93.3, cut to 93, so
    // together they take 279 of the 280.
    const int button_width = static_cast<int>(static_cast<float>(column_width - 2 * column_margin) / 3.0f);
    // The offsets become the button ids by which on_update_event tells the presses apart and
    // refresh_update_items finds Download and Install again.
    for (const auto& [caption_text, offset] : {std::pair{"Check now", gui_offset::check_now},
                                               std::pair{"Download", gui_offset::download_update},
                                               std::pair{"Install", gui_offset::install_update}}) {
        auto* made = new velg::button(caption_text, id(offset));
        made->set_size(button_width, cell_height);
        buttons->insert_item(made);
    }
    right->insert_item(buttons);
    velg::label* status = make_label("", id(gui_offset::status_label), element_header, column_width - 20);
    status->set_alignment(align_start, align_centre);
    right->insert_item(status);
    columns->insert_item(right);

    system::mosaic_control* control = &agent_.get_mosaic_control();
    // The window gets the first id of its range, the id under which route_to_display_window looks
    // it up for any event from that range. The Mosaic window below follows the same rule, and both
    // work on the one control.
    add_display_page(*tabs, 5, "EDID", new system::edid_ui(control, "EDID", id(gui_offset::edid_window_first)));
    add_display_page(*tabs, 6, "Mosaic",
                     new system::mosaic_ui(control, "Mosaic", id(gui_offset::mosaic_window_first)));

    // Comes last, when every page has been inserted, as the caller may ask for any of them.
    tabs->set_current_tab(tab);
    return outer;
}

// Copies the agent's state into whatever items exist, so it may be called with the dialog open or
// closed. It runs after each stored edit and when the dialog opens, and the lock keeps the values
// it shows from changing midway.
void controller_gui::refresh_product_panel() {
    std::lock_guard lock(agent_.mutex_);
    const system_info& self = agent_.self_;
    agent_settings& settings = agent_.settings_;
    fill_product_combos(find_item<velg::combo>(id(gui_offset::product_combo), velg::type_id::combo),
                        find_item<velg::combo>(id(gui_offset::version_combo), velg::type_id::combo),
                        settings.recent_products, self.installed_products, self.target_pvi,
                        product_choice_variant::configuration);
    fill_project_combo(find_item<velg::combo>(id(gui_offset::project_combo), velg::type_id::combo),
                       find_item<velg::widget>(id(gui_offset::new_project_row), velg::type_id::widget),
                       settings.recent_products, self.installed_products, agent_.target_project_);
    if (auto* arguments = find_item<velg::label>(id(gui_offset::arguments_label), velg::type_id::label))
        arguments->set_label(agent_.settings_.target_arguments);
    refresh_network_items();
    // Pairs each toggle with the setting it shows. A new toggle needs an entry here and a case in
    // edit_local_setting, or it will show its placeholder or lose its edits.
    const std::pair<int32_t, bool> toggles[] = {{gui_offset::use_multicast, settings.kx_use_multicast_ui_state},
                                                {gui_offset::node_start_toggle, settings.auto_run_kx_ui_state},
                                                {gui_offset::target_start_toggle, settings.auto_run_target_ui_state},
                                                {gui_offset::automatic_update_check, settings.update_prefs.enabled}};
    for (const auto& [offset, value] : toggles)
        if (auto* toggle = find_item<velg::toggle>(id(offset), velg::type_id::toggle)) toggle->set_value(value);
    if (auto* address = find_item<velg::label>(id(gui_offset::multicast_address), velg::type_id::label))
        address->set_label(settings.kx_multicast_address);
    // The fields hold milliseconds and the sliders show seconds with their fraction: 2500 is shown
    // as 2.5, the reverse of the conversion made when a slider is moved.
    const std::pair<int32_t, int64_t> sliders[] = {{gui_offset::target_start_slider, self.auto_run_target_timeout},
                                                   {gui_offset::target_quit_slider, self.quit_target_timeout},
                                                   {gui_offset::startup_delay_slider, self.startup_delay}};
    for (const auto& [offset, milliseconds] : sliders)
        if (auto* slider = find_item<velg::slider>(id(offset), velg::type_id::slider))
            slider->set_value(static_cast<double>(milliseconds) / 1000.0, true);
    refresh_update_items();
}

// The entries are the adapters of this moment. The configured network is shown when it is up;
// while it is not, the adapter standing in for it, without changing what is configured.
void controller_gui::refresh_network_items() {
    auto* adapters = find_item<velg::combo>(id(gui_offset::adapter_combo), velg::type_id::combo);
    if (!adapters) return;
    // The list is built anew each time, so adapters that have gone drop out and none appears
    // twice.
    adapters->clear();
    // The network id is the entry's id, so it passes through a signed number. An id above the
    // signed range turns negative, 3232235776 into -1062731520, and edit_local_setting's cast back
    // to unsigned restores it.
    for (const Socket::Adapter& adapter : network_adapter_manager::instance().get_adapters())
        adapters->insert_item({adapter.ip_address + " - " + adapter.name, static_cast<int32_t>(adapter.network_id)});
    // Three attempts in order: the configured network, the adapter in use, the first entry. If the
    // configured network is down and another adapter stands in, the second succeeds. The settings
    // are not written here, so the configured network is selected again once its adapter is back.
    if (adapters->select_id(static_cast<int32_t>(agent_.settings_.kx_network_id))) return;
    if (agent_.adapter_selected_ && adapters->select_id(static_cast<int32_t>(agent_.adapter_.network_id))) return;
    adapters->select_index(0);
}

void controller_gui::refresh_update_items() {
    const software_update_preferences& prefs = agent_.settings_.update_prefs;
    // Selected by id, as stored: a frequency of 30 shows "Monthly".
    if (auto* frequency = find_item<velg::combo>(id(gui_offset::update_frequency_combo), velg::type_id::combo))
        frequency->select_id(prefs.frequency);
    if (auto* action = find_item<velg::combo>(id(gui_offset::update_action_combo), velg::type_id::combo))
        action->select_id(prefs.update_action);
    const system_info& self = agent_.self_;
    if (auto* target = find_item<velg::label>(id(gui_offset::local_target_label), velg::type_id::label))
        target->set_label(get_product_display_name(self.target_pvi));
    int32_t state = update_state(self);
    // Unanswered questions leave the path saying "nothing newer": no tick for that.
    const bool unknown = state == element_valid && agent_.get_software_update().has_last_check_failed();
    if (unknown) state = element_plain;
    if (auto* text = find_item<velg::label>(id(gui_offset::update_state_label), velg::type_id::label))
        text->set_label(unknown ? update_check_failed_text : update_state_tooltips().at(state));
    if (auto* icon = find_item<velg::button>(id(gui_offset::update_state_icon), velg::type_id::button)) {
        icon->set_skin_type(state);
        // The size is set again after the skin, so the icon stays 64 by 64 whichever element it
        // shows.
        icon->set_size(state_icon_size, state_icon_size);
    }
    // Both buttons need a newer version. Download also requires that the target runs the latest
    // installed version, and Install that the installer has been downloaded.
    const bool newer = self.has_upgrade_target(self.target_pvi);
    if (auto* download = find_item<velg::button>(id(gui_offset::download_update), velg::type_id::button))
        download->set_enabled(newer && self.target_runs_latest_installed);
    // The upgrade target is looked up only when there is one, since the first condition ends the
    // test otherwise.
    if (auto* install = find_item<velg::button>(id(gui_offset::install_update), velg::type_id::button))
        install->set_enabled(newer && agent_.get_software_update().is_installer_downloaded(
                                          self.find_upgrade_target(self.target_pvi)));
}

}  // namespace kelm::socket
