// The floor of this program's design, for bench/startup.py: standard output
// set up as the program sets it, and one line written through std::cout and
// flushed by std::endl.
#include "solver.hpp"

#include <iostream>

int main()
{
    setUpStdout();
    // NOLINTNEXTLINE(performance-avoid-endl): the flush is what this measures
    std::cout << std::endl;
}
