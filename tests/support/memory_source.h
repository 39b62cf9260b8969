// The model's view of a kit held in memory, for the unit tests of the
// explaining and the fuzz target: the bytes are read from `content`, which
// must outlive the source.
#pragma once

#include "kit/explain.h"

#include <algorithm>
#include <cstring>
#include <vector>

inline zeverive::explain_source memory_source(const unsigned char* content, std::size_t size)
{
    zeverive::explain_source source;
    source.size_bytes = static_cast<std::int64_t>(size);
    source.read = [content, size](std::int64_t offset, unsigned char* out, std::size_t wanted) {
        const auto at = static_cast<std::size_t>(offset);
        const std::size_t got = std::min(wanted, size - std::min(at, size));
        std::memcpy(out, content + at, got);
        return got;
    };
    return source;
}

inline zeverive::explain_source memory_source(const std::vector<unsigned char>& content)
{
    return memory_source(content.data(), content.size());
}
