#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// The exact bytes a run of the program must write: the fixture next to the tests.
inline std::string expectedOutput()
{
    std::ifstream file(HANOI_EXPECTED_OUTPUT, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " HANOI_EXPECTED_OUTPUT);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Names each case of a parameterized test after its `name` field.
struct NameField {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& case_info) const
    {
        return case_info.param.name;
    }
};

// An anonymous temporary file, for feeding or capturing a stream.
class TempFile {
public:
    TempFile() : file_(std::tmpfile())
    {
        if (file_ == nullptr) {
            throw std::runtime_error("cannot create a temporary file");
        }
    }
    explicit TempFile(const std::string& contents) : TempFile()
    {
        // fseek, not rewind: rewind cannot say that it failed.
        if (std::fwrite(contents.data(), 1, contents.size(), file_) != contents.size() ||
            std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
            throw std::runtime_error("cannot fill a temporary file");
        }
    }
    ~TempFile() { std::fclose(file_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile(TempFile&&) = delete;
    TempFile& operator=(TempFile&&) = delete;

    [[nodiscard]] int fd() const { return fileno(file_); }
    [[nodiscard]] std::string contents() const
    {
        std::string text;
        std::array<char, 4096> chunk{};
        for (ssize_t got = 0;
             (got = pread(fd(), chunk.data(), chunk.size(), static_cast<off_t>(text.size()))) > 0;) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    std::FILE* file_;
};
