// The host's kit reader on a file of known bytes: reads of any size, and a
// step back after any read of one byte, and seeks back and forth, give the file's bytes in
// order, wherever the reader's buffer had its edges.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

unsigned char byte_at(std::size_t offset)
{
    return static_cast<unsigned char>((offset * 7 + offset / 251) & 0xFF);
}

class input_file_test : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/zeverive-input-XXXXXX";
        const int descriptor = ::mkstemp(name);
        ASSERT_GE(descriptor, 0);
        path_ = name;
        std::vector<unsigned char> content(file_bytes);
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = byte_at(i);
        ASSERT_EQ(::write(descriptor, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::close(descriptor);
    }
    void TearDown() override { ::unlink(path_.c_str()); }

    static constexpr std::size_t file_bytes = 300000;
    std::string path_;
};

TEST_F(input_file_test, a_step_back_finds_the_byte_wherever_it_came_from)
{
    // As a kit's walk reads: a small first read (the magic) that fills the
    // buffer, then one that ends inside it, at its end or past it, then a
    // single byte and the step back over it.
    for (const std::size_t first : {std::size_t{1}, std::size_t{4}, std::size_t{65535},
                                    std::size_t{65536}, std::size_t{65539}, std::size_t{65540},
                                    std::size_t{65541}, std::size_t{131077}, std::size_t{200000}}) {
        SCOPED_TRACE("single byte at offset " + std::to_string(first));
        zeverive::input_file file;
        ASSERT_EQ(zeverive::open_input_file(path_, zeverive::read_pattern::whole_kit, file), zeverive::open_result::opened);
        const std::size_t magic_bytes = std::min<std::size_t>(first, 4);
        std::vector<unsigned char> block(first);
        ASSERT_EQ(zeverive::read_input(file, block.data(), magic_bytes), magic_bytes);
        ASSERT_EQ(zeverive::read_input(file, block.data() + magic_bytes, first - magic_bytes),
                  first - magic_bytes);
        unsigned char byte = 0;
        ASSERT_EQ(zeverive::read_input(file, &byte, 1), 1u);
        EXPECT_EQ(byte, byte_at(first));

        zeverive::unread_byte(file);
        EXPECT_EQ(file.position_bytes, static_cast<std::int64_t>(first));
        unsigned char again[64];
        ASSERT_EQ(zeverive::read_input(file, again, sizeof again), sizeof again);
        for (std::size_t i = 0; i < sizeof again; ++i)
            EXPECT_EQ(again[i], byte_at(first + i)) << "offset " << first + i;
        zeverive::close_input(file);
    }
}

// A seek moves where the next read starts, whether its offset lies in what
// the buffer holds or beyond it, a seek one byte back from there, and one
// back to the start.
TEST_F(input_file_test, reads_after_seeks_find_the_bytes_there)
{
    for (const std::size_t target : {std::size_t{2}, std::size_t{100}, std::size_t{65536},
                                     std::size_t{150000}, std::size_t{299999}}) {
        SCOPED_TRACE("seek to " + std::to_string(target));
        zeverive::input_file file;
        ASSERT_EQ(zeverive::open_input_file(path_, zeverive::read_pattern::whole_kit, file),
                  zeverive::open_result::opened);
        unsigned char head[4];
        ASSERT_EQ(zeverive::read_input(file, head, sizeof head), sizeof head);
        ASSERT_TRUE(zeverive::seek_input(file, static_cast<std::int64_t>(target)));
        ASSERT_TRUE(zeverive::seek_input(file, static_cast<std::int64_t>(target - 1)));
        unsigned char bytes[2] = {};
        ASSERT_EQ(zeverive::read_input(file, bytes, sizeof bytes), sizeof bytes);
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            EXPECT_EQ(bytes[i], byte_at(target - 1 + i)) << "offset " << target - 1 + i;
        // And back to the very start.
        ASSERT_TRUE(zeverive::seek_input(file, 0));
        ASSERT_EQ(zeverive::read_input(file, bytes, sizeof bytes), sizeof bytes);
        EXPECT_EQ(bytes[0], byte_at(0));
        EXPECT_EQ(bytes[1], byte_at(1));
        zeverive::close_input(file);
    }
}

// The file's end is a place to seek to, with nothing left to read there;
// a byte past it is not.
TEST_F(input_file_test, a_seek_reaches_the_end_and_no_further)
{
    zeverive::input_file file;
    ASSERT_EQ(zeverive::open_input_file(path_, zeverive::read_pattern::whole_kit, file),
              zeverive::open_result::opened);
    const auto size = static_cast<std::int64_t>(file_bytes);
    EXPECT_FALSE(zeverive::seek_input(file, size + 1));
    EXPECT_FALSE(zeverive::seek_input(file, -1));
    EXPECT_EQ(file.position_bytes, 0);
    ASSERT_TRUE(zeverive::seek_input(file, size));
    unsigned char byte = 0;
    EXPECT_EQ(zeverive::read_input(file, &byte, 1), 0u);
    zeverive::close_input(file);
}

TEST_F(input_file_test, reads_of_every_size_deliver_the_bytes_in_order)
{
    zeverive::input_file file;
    ASSERT_EQ(zeverive::open_input_file(path_, zeverive::read_pattern::whole_kit, file), zeverive::open_result::opened);
    std::size_t offset = 0;
    std::vector<unsigned char> block;
    for (std::size_t size = 1; offset + size <= file_bytes; size = size * 3 + 1) {
        block.resize(size);
        ASSERT_EQ(zeverive::read_input(file, block.data(), size), size);
        for (std::size_t i = 0; i < size; ++i)
            ASSERT_EQ(block[i], byte_at(offset + i)) << "offset " << offset + i;
        offset += size;
    }
    block.resize(file_bytes);
    EXPECT_EQ(zeverive::read_input(file, block.data(), block.size()), file_bytes - offset);
    zeverive::close_input(file);
}

}  // namespace
