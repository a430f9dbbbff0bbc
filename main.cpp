#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

// Moves the n smallest disks from from_rod to to_rod, writing each move as it
// is decided. The labels are passed through untouched, never checked.
void towerOfHanoi(int n, char from_rod, char to_rod, char aux_rod)
{
    assert(n >= 0 && "a negative count never reaches the stop test");
    if (n == 0) {
        return;
    }
    towerOfHanoi(n - 1, from_rod, aux_rod, to_rod);
    // std::endl, not '\n': every move must reach the reader as soon as it is made.
    std::cout << "Move disk " << n << " from rod " << from_rod << " to rod " << to_rod << std::endl;
    towerOfHanoi(n - 1, aux_rod, to_rod, from_rod);
}

int main()
{
    const int N = 3;

    // The stream's own buffer takes the pieces of a line more cheaply than C
    // stdio does; each std::endl still writes its line with one write(2).
    std::ios_base::sync_with_stdio(false);

    // Writes that succeed leave errno alone; clear it first so that a stale
    // value is never reported as the reason for a failure.
    errno = 0;
    towerOfHanoi(N, 'A', 'C', 'B');

    // Lost output must not look like success: report it the way the standard
    // Unix tools do. Once the stream has failed no further write is attempted,
    // so errno still holds the cause of the first failure.
    if (!std::cout) {
        const int error = errno;
        if (error != 0) {
            std::fprintf(stderr, "hanoi: write error: %s\n", std::strerror(error));
        } else {
            std::fputs("hanoi: write error\n", stderr);
        }
        return 1;
    }
    return 0;
}
