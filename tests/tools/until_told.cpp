// A Windows program that runs until it is told to end, as an open editor
// does: until_told STARTED STOP creates the file STARTED, waits until the file
// STOP exists and then prints "told to end" and exits 0. Killed before that,
// it prints nothing. After ten minutes without STOP it gives up with code 3.
#include <windows.h>

#include <cstdio>

namespace {

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: until_told STARTED STOP\n", stderr);
        return 2;
    }
    std::FILE* started = std::fopen(argv[1], "wb");
    if (!started)
        return 2;
    std::fclose(started);
    for (int tick = 0; tick < 6000; ++tick) {
        if (exists(argv[2])) {
            std::puts("told to end");
            return 0;
        }
        Sleep(100);
    }
    return 3;
}
