#pragma once
// Product version records: one build of one of the maker's products (name, three-part version,
// variant flags, build date, free build text), their comparisons and order, their JSON form, and
// the naming rule between a record and its installer or executable file name.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "kelm/jsonable.h"
#include "kelm/timing/date_time.h"

namespace kelm {

// An even minor number means a beta build.
struct version_number : public jsonable {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;

    version_number() = default;
    version_number(int32_t major_number, int32_t minor_number, int32_t build_number)
        : major(major_number), minor(minor_number), build(build_number) {}
    version_number(const version_number&) = default;
    version_number& operator=(const version_number&) = default;
    ~version_number() override = default;

    // {"build":..,"major":..,"minor":..}; a missing member reads as 0.
    void from_json(const nlohmann::json& value) override;
    void to_json(nlohmann::json& value) const override;

    bool operator==(const version_number& other) const;
    // Major, then minor, then build.
    std::strong_ordering operator<=>(const version_number& other) const;
};

inline constexpr int32_t product_flag_lab = 1;  // clear: a show build
inline constexpr int32_t product_flag_m = 2;

class product_version_info : public jsonable {
public:
    product_version_info() = default;
    // The name is stored lower-cased.
    product_version_info(std::string_view product_name, const version_number& version, int32_t flags,
                         const timing::date_time& build_date, std::string build_info);
    product_version_info(const product_version_info&) = default;
    product_version_info& operator=(const product_version_info&) = default;
    ~product_version_info() override = default;

    const std::string& get_product_name() const { return product_name_; }
    int32_t get_flags() const { return flags_; }
    const version_number& get_version() const { return version_; }
    const timing::date_time& get_build_date() const { return build_date_; }
    const std::string& get_build_info() const { return build_info_; }

    // Every field equal, every flag bit included.
    bool operator==(const product_version_info& other) const;
    // By name, version, build date, M bit (without first), lab bit (show first), build text.
    // Flag bits other than these two do not order.
    bool operator<(const product_version_info& other) const;

    // Same name and variant; when either minor number is odd, the same major number too.
    bool is_same_product(const product_version_info& other) const;
    bool is_newer_than(const product_version_info& other) const;
    bool has_version() const;
    bool is_lab() const { return (flags_ & product_flag_lab) != 0; }

    // demo_beta_installer_v_2_4_10M_rc1_lab.exe
    std::string get_installer_name() const;
    // The installer name without extension and without its first "_installer":
    // demo_beta_v_2_4_10M_rc1_lab. It names the version's registry key.
    std::string get_base_name() const;
    // The executable's file name, no folder: demo_beta_v_2_4_10M_rc1_lab_x64.exe.
    std::string get_executable_path() const;

    // Fills the record from an installer, executable or base name. False, and the record left
    // as it was, when the text holds no "_v_" followed by three numbers.
    bool parse_file_name(std::string_view text);

    void from_json(const nlohmann::json& value) override;
    void to_json(nlohmann::json& value) const override;

private:
    std::string product_name_;
    int32_t flags_ = 0;
    version_number version_;
    timing::date_time build_date_;
    std::string build_info_;
};

}  // namespace kelm
