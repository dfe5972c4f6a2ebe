// The floor of the link hand-off: starts the game with the address and ends,
// nothing else. Two processes start either way.
#include <spawn.h>

extern char** environ;

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    char* args[] = {argv[1], argv[2], nullptr};
    pid_t pid;
    return posix_spawn(&pid, argv[1], nullptr, nullptr, args, environ) == 0 ? 0 : 1;
}
