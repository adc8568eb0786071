#include <cstdio>

int main() {
    std::puts("trazolin " TRAZOLIN_VERSION);
    return 0;
}
