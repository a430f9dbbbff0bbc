#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

// Moves the n smallest disks from from_rod to to_rod, writing each move as it
// is decided. The labels are passed through untouched, never checked.
void towerOfHanoi(int n, char from_rod, char to_rod, char aux_rod)
{
    assert(n >= 0 && "a negative count never reaches the stop test");
    if (n == 0) {
        return;
    }
    towerOfHanoi(n - 1, from_rod, aux_rod, to_rod);
    // NOLINTNEXTLINE(performance-avoid-endl): not '\n', every move must reach the reader as it is made
    std::cout << "Move disk " << n << " from rod " << from_rod << " to rod " << to_rod << std::endl;
    towerOfHanoi(n - 1, aux_rod, to_rod, from_rod);
}

namespace {

// Reports lost output the way the standard Unix tools do, with the reason
// when the system gave one.
int writeError(int error)
{
    if (error != 0) {
        std::fprintf(stderr, "hanoi: write error: %s\n", std::strerror(error));
    } else {
        std::fputs("hanoi: write error\n", stderr);
    }
    return 1;
}

} // namespace

// std::cout stays synced with C stdio, so every piece of a line goes into
// stdout's buffer and each std::endl writes the line with one write(2). stdio
// would allocate that buffer on the first write and, without the memory, fall
// back to writing byte by byte: give it one that needs no allocation.
// Not in the anonymous namespace: the benchmark sets stdout up the same way.
void setUpStdout()
{
    static std::array<char, BUFSIZ> line_buffer;
    std::setvbuf(stdout, line_buffer.data(), _IOFBF, line_buffer.size());
}

int main()
{
    const int N = 3;

    setUpStdout();

    // Writes that succeed leave errno alone; clear it first so that a stale
    // value is never reported as the reason for a failure.
    errno = 0;
    towerOfHanoi(N, 'A', 'C', 'B');

    // Once the stream has failed no further write is attempted, so errno
    // still holds the cause of the first failure.
    if (!std::cout) {
        return writeError(errno);
    }
    // Some file systems report a failed write-back only when the file is
    // closed. Every line has been flushed and stdout's buffer is empty, so
    // nothing is written after this: closing the descriptor is the last
    // chance to see the output lost.
    if (close(STDOUT_FILENO) != 0) {
        return writeError(errno);
    }
    return 0;
}
