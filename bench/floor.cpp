// The floor of this program's design, for bench/startup.py and the start-up
// tests: standard output set up as the program sets it, and one move written
// by the program's own solver, so that it runs the same code as the program
// does for each of its seven lines.
#include "solver.hpp"

int main()
{
    setUpStdout();
    towerOfHanoi(1, 'A', 'C', 'B');
}
