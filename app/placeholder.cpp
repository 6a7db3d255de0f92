/*
 * Prints one notice, reads no arguments and returns 0.
 */
#include <cstdio>

int main()
{
    std::puts("Velmora写作助手: the desktop program is not built yet.");
    return 0;
}
