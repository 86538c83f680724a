// Console entry point: runs one search from the command line and prints the rows.
#include <cstdio>

int wmain(int, wchar_t**) {
    std::fputs("Usage: kwensa-cli [--switches] \"term\" ... [/From:path] ...\n", stdout);
    return 0;
}
