#pragma once
// The process-wide map from well-known folder ids to folder paths.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace kelm {

class directory_manager {
public:
    enum : uint32_t { skin_directory = 2, public_keys_directory = 18, downloads_directory = 19 };

    // Made on first use; never destroyed.
    static directory_manager& instance();
    virtual ~directory_manager() = default;

    // The registered path, or an empty text.
    const std::string& get_directory(uint32_t id) const;
    void set_directory(uint32_t id, const std::string& path);

private:
    directory_manager() = default;

    mutable std::mutex mutex_;
    std::map<uint32_t, std::string> directories_;
};

}  // namespace kelm
