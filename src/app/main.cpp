#include <cstdio>

int main() {
    std::puts("morning-route");
    return 0;
}
