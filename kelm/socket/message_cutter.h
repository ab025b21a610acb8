#pragma once
// Cuts a framed stream into its messages: each ends at the delimiter, which may arrive split
// over reads. The bytes after the last delimiter wait for the next read.

#include <string>
#include <string_view>
#include <vector>

#include "kelm/socket/socket.h"

namespace kelm::socket {

class message_cutter {
public:
    void set_delimiter(const std::string& delimiter) { delimiter_ = delimiter; }

    // Appends to `messages` those that end in the chunk (joined to the pending bytes), the
    // keep-alive probe "?" left out; keeps the unfinished rest. Without a delimiter each chunk
    // is a message.
    void cut(std::string_view chunk, std::vector<std::string>& messages);

    // The unfinished message, in bytes.
    size_t pending_size() const { return pending_.size(); }
    // Forgets the unfinished message and gives its memory back.
    void drop_pending() { std::string().swap(pending_); }

private:
    // One that has begun in an earlier chunk: the pending bytes hold no delimiter, but one may
    // begin in their last bytes. Where the next message of the chunk begins, or npos when it
    // holds no end for the pending one.
    size_t finish_pending(std::string_view chunk, std::vector<std::string>& messages);
    void keep(std::string&& message, std::vector<std::string>& messages) const;

    std::string delimiter_ = default_delimiter;
    std::string pending_;
};

}  // namespace kelm::socket
