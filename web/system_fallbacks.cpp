// The system calls the engine's file layer names that emscripten's C library lacks.

#include <unistd.h>

// syncfs syncs the data of every file on the descriptor's file system, for a group of files
// written at once; under Node the nearest is the descriptor's own file, and the web build writes
// one file at a time.
extern "C" int syncfs(int descriptor) {
    return fsync(descriptor);
}
