#include "kelm/socket/message_cutter.h"

#include <algorithm>

#include "kelm/platform/memory.h"

namespace kelm::socket {
namespace {

constexpr size_t pending_reserve = 64u << 10;

// The first delimiter at or after from; npos when none. Searched in windows that double, so that
// a search reads (and a checked build verifies) about as far as the next delimiter rather than
// always to the end of the read: a read may hold thousands of small messages.
size_t find_delimiter(std::string_view text, size_t from, std::string_view delimiter) {
    constexpr size_t first_window = 256;  // a small message and its delimiter
    for (size_t window = first_window; from < text.size(); from += window, window *= 2) {
        // Each window reaches into the next by a delimiter less one byte, which is searched again.
        const std::string_view part = text.substr(from, window + delimiter.size() - 1);
        if (const size_t found = platform::find_bytes(part, delimiter); found != std::string_view::npos)
            return from + found;
        if (from + part.size() == text.size()) break;
    }
    return std::string_view::npos;
}

}  // namespace

void message_cutter::cut(std::string_view chunk, std::vector<std::string>& messages) {
    if (delimiter_.empty()) {
        messages.emplace_back(chunk);
        return;
    }
    size_t next = 0;  // the first byte of the chunk not yet taken
    if (!pending_.empty()) {
        next = finish_pending(chunk, messages);
        if (next == std::string_view::npos) return;
    }
    // Messages wholly inside the chunk are cut straight out of it.
    for (size_t end; (end = find_delimiter(chunk, next, delimiter_)) != std::string_view::npos;
         next = end + delimiter_.size())
        keep(std::string(chunk.substr(next, end - next)), messages);
    const std::string_view rest = chunk.substr(next);
    if (rest.empty()) return;
    // The start of a message: room for the rest of a typical one, so that it grows in place.
    pending_.reserve(std::max(2 * rest.size(), pending_reserve));
    pending_.append(rest);
}

size_t message_cutter::finish_pending(std::string_view chunk, std::vector<std::string>& messages) {
    const size_t tail = std::min(pending_.size(), delimiter_.size() - 1);
    std::string seam = pending_.substr(pending_.size() - tail);
    seam.append(chunk.substr(0, delimiter_.size() - 1));
    size_t next = 0;
    if (const size_t at = find_delimiter(seam, 0, delimiter_); at != std::string_view::npos) {
        pending_.resize(pending_.size() - tail + at);
        next = at + delimiter_.size() - tail;
    } else if (const size_t end = find_delimiter(chunk, 0, delimiter_); end != std::string_view::npos) {
        pending_.append(chunk.substr(0, end));
        next = end + delimiter_.size();
    } else {
        pending_.append(chunk);
        return std::string_view::npos;
    }
    keep(std::move(pending_), messages);
    pending_ = std::string();
    return next;
}

void message_cutter::keep(std::string&& message, std::vector<std::string>& messages) const {
    if (message != "?") messages.push_back(std::move(message));
}

}  // namespace kelm::socket
