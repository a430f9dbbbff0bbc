// What a move costs: worked out and formatted with the output thrown away,
// then written to /dev/null through a real file descriptor, with stdout set up
// and flushed per line as the program does, beside two floors: the same lines
// written through std::cout in a flat loop, and one bare write(2) per line.
// Each row also says what it wrote per move, as the kernel counted it, so that
// a row measuring the wrong thing shows.
#include "solver.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

std::int64_t movesFor(std::int64_t n)
{
    return (std::int64_t{1} << n) - 1;
}

// The write(2) calls the process has made so far and the bytes they wrote,
// from the kernel's accounting; -1 where it could not be read.
struct Written {
    std::int64_t calls = -1;
    std::int64_t bytes = -1;
};

// The figure after "NAME: " in the text of /proc/self/io, or -1.
std::int64_t ioField(std::string_view text, std::string_view name)
{
    const std::size_t at = text.find(name);
    if (at == std::string_view::npos) {
        return -1;
    }
    const char* first = text.data() + at + name.size();
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    return error == std::errc{} && end != first ? value : -1;
}

// Read with neither a stream nor the heap: what lies between two readings is
// counted, and under AddressSanitizer an allocation or a free may itself call
// write(2) (on a pipe, to probe memory).
Written writtenSoFar()
{
    std::array<char, 512> text{};
    const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    const ssize_t size = read(fd, text.data(), text.size());
    close(fd);
    if (size <= 0) {
        return {};
    }
    const std::string_view view(text.data(), static_cast<std::size_t>(size));
    return {ioField(view, "\nsyscw: "), ioField(view, "\nwchar: ")};
}

// Runs one move-making pass per iteration, with the moves done as the items
// processed and the writes and bytes per move. These are read around the loop
// alone, as the library writes its report between runs, and after one untimed
// pass: what happens only the first time (a sanitizer's type check probing
// memory with write(2), lazy binding) is no part of a move's cost. The
// library may keep a run of a single iteration.
template <typename Pass>
void measureMoves(benchmark::State& state, std::int64_t moves, Pass pass)
{
    pass();
    const Written before = writtenSoFar();
    while (state.KeepRunning()) {
        pass();
    }
    const Written after = writtenSoFar();
    const std::int64_t done = state.iterations() * moves;
    state.SetItemsProcessed(done);
    if (before.calls < 0 || before.bytes < 0 || after.calls < 0 || after.bytes < 0) {
        state.SkipWithError("cannot read syscw and wchar from /proc/self/io");
        return;
    }
    state.counters["writes_per_move"] =
        static_cast<double>(after.calls - before.calls) / static_cast<double>(done);
    state.counters["bytes_per_move"] =
        static_cast<double>(after.bytes - before.bytes) / static_cast<double>(done);
}

// Accepts and forgets everything: what is left is the cost of the solver and
// the stream's formatting.
class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char* /*s*/, std::streamsize count) override { return count; }
};

Descriptor devNull()
{
    return {open("/dev/null", O_WRONLY | O_CLOEXEC), "/dev/null"};
}

// Sends file descriptor 1 to /dev/null while it lives, with stdout's buffer
// set up as the program sets it, so std::cout writes exactly as in the
// program: one write(2) per flushed line. The report, also on standard
// output, is flushed before and after, and gets back the buffering mode stdio
// gives it.
class StdoutToDevNull {
public:
    StdoutToDevNull() : report_mode_(isatty(STDOUT_FILENO) != 0 ? _IOLBF : _IOFBF)
    {
        std::cout.flush();
        std::fflush(stdout);
        if (dup2(null_.fd(), STDOUT_FILENO) < 0) {
            throw std::runtime_error("cannot send standard output to /dev/null");
        }
        setUpStdout();
        // A new buffer for a stream that has already written (the report)
        // leaves glibc no room to put into, and the first line goes out in
        // two writes; a seek, which /dev/null takes, starts the stream afresh.
        if (std::fseek(stdout, 0, SEEK_CUR) != 0) {
            throw std::runtime_error("cannot seek standard output on /dev/null");
        }
    }
    ~StdoutToDevNull()
    {
        std::cout.flush();
        std::fflush(stdout);
        // The program's buffer is static and stays; only the mode goes back.
        std::setvbuf(stdout, nullptr, report_mode_, BUFSIZ);
    }
    StdoutToDevNull(const StdoutToDevNull&) = delete;
    StdoutToDevNull& operator=(const StdoutToDevNull&) = delete;
    StdoutToDevNull(StdoutToDevNull&&) = delete;
    StdoutToDevNull& operator=(StdoutToDevNull&&) = delete;

private:
    // Gone after the destructor's flush, in reverse order: standard output
    // is put back before /dev/null is closed.
    Descriptor null_ = devNull();
    SavedDescriptor saved_stdout_{STDOUT_FILENO};
    int report_mode_;
};

void solveDiscarding(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    DiscardBuffer discard;
    const CoutRedirect redirect(&discard);
    measureMoves(state, movesFor(n), [n] { towerOfHanoi(n, 'A', 'C', 'B'); });
}

void solveToDevNull(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const StdoutToDevNull redirect;
    measureMoves(state, movesFor(n), [n] { towerOfHanoi(n, 'A', 'C', 'B'); });
}

// The floor of this way of writing: the same pieces through std::cout, each
// line ended by std::endl, in a flat loop with no recursion and no solver.
void streamLoopToDevNull(benchmark::State& state)
{
    const std::int64_t moves = movesFor(state.range(0));
    const StdoutToDevNull redirect;
    measureMoves(state, moves, [moves] {
        const int disk = 1;
        const char from_rod = 'A';
        const char to_rod = 'C';
        for (std::int64_t i = 0; i < moves; ++i) {
            // NOLINTBEGIN(performance-avoid-endl): the flush per line is what this row measures
            std::cout << "Move disk " << disk << " from rod " << from_rod << " to rod " << to_rod
                      << std::endl;
            // NOLINTEND(performance-avoid-endl)
        }
    });
}

// The floor when every line must be flushed: one write(2) per 32-byte line.
void writeLoopToDevNull(benchmark::State& state)
{
    static constexpr std::string_view line = "Move disk 1 from rod A to rod C\n";
    static_assert(line.size() == 32);
    const std::int64_t moves = movesFor(state.range(0));
    const Descriptor null = devNull();
    measureMoves(state, moves, [moves, &null] {
        for (std::int64_t i = 0; i < moves; ++i) {
            benchmark::DoNotOptimize(write(null.fd(), line.data(), line.size()));
        }
    });
}

void counts(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("n")->DenseRange(4, 20, 4);
}

} // namespace

BENCHMARK(solveDiscarding)->Apply(counts);
BENCHMARK(solveToDevNull)->Apply(counts);
BENCHMARK(streamLoopToDevNull)->Apply(counts);
BENCHMARK(writeLoopToDevNull)->Apply(counts);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
