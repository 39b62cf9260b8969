// The model's view of a kit held in memory, for the unit tests of the
// explaining: the bytes are read from `content`, which must outlive it.
#pragma once

#include "kit/explain.h"

#include <algorithm>
#include <cstring>
#include <vector>

inline zeverive::explain_source memory_source(const std::vector<unsigned char>& content)
{
    zeverive::explain_source source;
    source.size_bytes = static_cast<std::int64_t>(content.size());
    source.read = [&content](std::int64_t offset, unsigned char* out, std::size_t wanted) {
        const auto at = static_cast<std::size_t>(offset);
        const std::size_t got = std::min(wanted, content.size() - std::min(at, content.size()));
        std::memcpy(out, content.data() + at, got);
        return got;
    };
    return source;
}
