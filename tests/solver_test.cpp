#include "allocation_count.hpp"
#include "solver.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string solve(int n, char from_rod, char to_rod, char aux_rod)
{
    std::ostringstream out;
    const CoutRedirect redirect(out.rdbuf());
    towerOfHanoi(n, from_rod, to_rod, aux_rod);
    return out.str();
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct Move {
    int disk;
    char from_rod;
    char to_rod;
};

std::string moveLine(const Move& move)
{
    return "Move disk " + std::to_string(move.disk) + " from rod " + move.from_rod + " to rod " + move.to_rod;
}

// Reads a move line back; only a line written exactly in the program's form
// is accepted.
std::optional<Move> parseMove(const std::string& line)
{
    Move move{};
    if (std::sscanf(line.c_str(), "Move disk %d from rod %c to rod %c", &move.disk, &move.from_rod,
                    &move.to_rod) != 3 ||
        moveLine(move) != line) {
        return std::nullopt;
    }
    return move;
}

struct SmallCase {
    const char* name;
    int n;
    char from_rod;
    char to_rod;
    char aux_rod;
    const char* expected;
};

class SmallCases : public testing::TestWithParam<SmallCase> {};

TEST_P(SmallCases, WritesExactlyTheseLines)
{
    const SmallCase& c = GetParam();
    EXPECT_EQ(solve(c.n, c.from_rod, c.to_rod, c.aux_rod), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Solver, SmallCases,
                         testing::Values(SmallCase{"NoDisks", 0, 'A', 'C', 'B', ""},
                                         SmallCase{"OneDisk", 1, 'A', 'C', 'B',
                                                   "Move disk 1 from rod A to rod C\n"},
                                         SmallCase{"TwoDisks", 2, 'A', 'C', 'B',
                                                   "Move disk 1 from rod A to rod B\n"
                                                   "Move disk 2 from rod A to rod C\n"
                                                   "Move disk 1 from rod B to rod C\n"},
                                         SmallCase{"OtherLabels", 2, 'X', 'Z', 'Y',
                                                   "Move disk 1 from rod X to rod Y\n"
                                                   "Move disk 2 from rod X to rod Z\n"
                                                   "Move disk 1 from rod Y to rod Z\n"},
                                         SmallCase{"TwoEqualLabels", 2, 'A', 'A', 'B',
                                                   "Move disk 1 from rod A to rod B\n"
                                                   "Move disk 2 from rod A to rod A\n"
                                                   "Move disk 1 from rod B to rod A\n"}),
                         NameField());

// A buffer that takes nothing: every write to it fails, without errno.
class FailingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type /*ch*/) override { return traits_type::eof(); }
};

// A buffer over fixed storage: writing into it never allocates.
class FixedBuffer : public std::streambuf {
public:
    FixedBuffer() { setp(storage_.data(), storage_.data() + storage_.size()); }
    [[nodiscard]] std::string text() const { return {pbase(), pptr()}; }

private:
    std::array<char, 1 << 16> storage_{};
};

struct EntryPointRun {
    int status = -1;
    std::string err;
};

// Calls the entry point in this process with std::cout writing to `buffer`
// and standard error captured. On success the entry point closes standard
// output, so the test's own descriptor is saved and put back.
EntryPointRun runEntryPoint(std::streambuf* buffer)
{
    const TempFile err;
    std::fflush(stdout);
    std::fflush(stderr);
    EntryPointRun run;
    {
        const SavedDescriptor saved_stdout(STDOUT_FILENO);
        const SavedDescriptor saved_stderr(STDERR_FILENO);
        if (dup2(err.fd(), STDERR_FILENO) < 0) {
            throw std::runtime_error(std::string("dup2: ") + std::strerror(errno));
        }
        const CoutRedirect redirect(buffer);
        // Left over from some earlier call: never the reason for a failure.
        errno = ENOENT;
        run.status = hanoi_main();
        std::fflush(stderr);
    }
    run.err = err.contents();
    return run;
}

TEST(EntryPoint, WritesTheSevenMovesAndReturnsZero)
{
    std::ostringstream out;
    const EntryPointRun run = runEntryPoint(out.rdbuf());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(out.str(), expectedOutput());
    EXPECT_EQ(out.str().size(), 224U);
}

// A failure that leaves errno alone has no reason to give, and a stale errno
// is not one.
TEST(EntryPoint, ReportsAFailureWithoutAReasonAsAWriteError)
{
    FailingBuffer failing;
    const EntryPointRun run = runEntryPoint(&failing);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "hanoi: write error\n");
}

// The entry point needs no memory of its own: whatever the limit it runs
// under, it never has to report running out. A fixed buffer stands in for
// standard output, so that the stream cannot allocate either.
TEST(EntryPoint, AllocatesNothing)
{
    FixedBuffer buffer;
    const long before = allocationCount();
    const EntryPointRun run = runEntryPoint(&buffer);
    const long during_run = allocationCount() - before;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(buffer.text(), expectedOutput());
    EXPECT_EQ(during_run, 0);
}

// Replays the moves on three real rods X, Y and Z: each line must name the
// disk on top of its source rod and never put a disk on a smaller one, and the
// whole stack of n disks must end on rod Z.
testing::AssertionResult movesTheStackFromXToZ(const std::vector<std::string>& lines, int n)
{
    std::array<std::vector<int>, 3> rods;
    for (int disk = n; disk >= 1; --disk) {
        rods[0].push_back(disk);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto illegal = [&](const char* why) {
            return testing::AssertionFailure() << "line " << i + 1 << " \"" << lines[i] << "\" " << why;
        };
        const std::optional<Move> move = parseMove(lines[i]);
        if (!move) {
            return illegal("is not a move line");
        }
        const auto rod = [&](char label) -> std::vector<int>* {
            return label >= 'X' && label <= 'Z' ? &rods.at(static_cast<std::size_t>(label - 'X')) : nullptr;
        };
        std::vector<int>* source = rod(move->from_rod);
        std::vector<int>* target = rod(move->to_rod);
        if (source == nullptr || target == nullptr) {
            return illegal("names a rod that is not X, Y or Z");
        }
        if (source->empty() || source->back() != move->disk) {
            return illegal("moves a disk that is not on top of its rod");
        }
        if (!target->empty() && target->back() < move->disk) {
            return illegal("puts a disk on a smaller one");
        }
        source->pop_back();
        target->push_back(move->disk);
    }
    if (rods[2].size() != static_cast<std::size_t>(n)) {
        return testing::AssertionFailure() << "the stack does not end whole on rod Z";
    }
    return testing::AssertionSuccess();
}

class Counts : public testing::TestWithParam<int> {};

TEST_P(Counts, MoveTheWholeStackLegallyInTheFewestMoves)
{
    const int n = GetParam();
    const std::vector<std::string> lines = splitLines(solve(n, 'X', 'Z', 'Y'));
    ASSERT_EQ(lines.size(), (std::size_t{1} << n) - 1);
    EXPECT_TRUE(movesTheStackFromXToZ(lines, n));
    // The largest disk moves once, in line 2^(n-1), the middle one; from 10 on
    // it has two digits.
    EXPECT_EQ(lines[lines.size() / 2], moveLine(Move{n, 'X', 'Z'}));
}

INSTANTIATE_TEST_SUITE_P(Solver, Counts, testing::Range(1, 13), [](const testing::TestParamInfo<int>& count) {
    // Not "n" + std::to_string(...): g++ 12 at -O3 in C++20 warns falsely
    // (-Wrestrict) on that form of operator+.
    std::string name = std::to_string(count.param);
    name.insert(0, 1, 'n');
    return name;
});

// Records where each flush falls in the text written so far.
class FlushRecorder : public std::streambuf {
public:
    std::string text;
    std::vector<std::size_t> flushes;

protected:
    int_type overflow(int_type ch) override
    {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            text.push_back(traits_type::to_char_type(ch));
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize count) override
    {
        text.append(s, static_cast<std::size_t>(count));
        return count;
    }
    int sync() override
    {
        flushes.push_back(text.size());
        return 0;
    }
};

TEST(Solver, FlushesOnceAfterEveryLineAndNowhereElse)
{
    FlushRecorder recorder;
    {
        const CoutRedirect redirect(&recorder);
        towerOfHanoi(4, 'A', 'C', 'B');
    }
    std::vector<std::size_t> line_ends;
    for (std::size_t i = 0; i < recorder.text.size(); ++i) {
        if (recorder.text[i] == '\n') {
            line_ends.push_back(i + 1);
        }
    }
    EXPECT_EQ(line_ends.size(), 15U);
    EXPECT_EQ(recorder.flushes, line_ends);
}

TEST(Solver, AllocatesNothing)
{
    FixedBuffer buffer;
    long during_call = 0;
    {
        const CoutRedirect redirect(&buffer);
        const long before = allocationCount();
        towerOfHanoi(10, 'A', 'C', 'B');
        during_call = allocationCount() - before;
        EXPECT_TRUE(std::cout.good());
    }
    EXPECT_EQ(during_call, 0);
    EXPECT_EQ(splitLines(buffer.text()).size(), 1023U);
}

} // namespace
