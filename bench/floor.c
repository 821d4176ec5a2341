/* The least a program can do for one run of a case: read the answer lines from standard input,
 * showing a prompt before each and flushing it, as the dialogue does, then write a report of
 * the given size the way sepflash writes "Results": a new temporary file beside it, written,
 * synced, closed, renamed over "Results", and the directory synced so that the rename is
 * durable. Nothing is computed or formatted. sepflash's whole run is measured against this.
 *
 * usage: sepflash_floor REPORT_BYTES < case
 */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char kPrompt[] = "Input mole fraction carbon dioxide:\r\n";

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: sepflash_floor REPORT_BYTES < case\n", stderr);
        return 2;
    }
    const size_t size = (size_t)strtoul(argv[1], NULL, 10);

    char line[256];
    for (;;) {
        fputs(kPrompt, stdout);
        fflush(stdout);
        if (fgets(line, sizeof line, stdin) == NULL) {
            break;
        }
    }
    fputs("Stop - Program terminated.\r\n", stdout);
    fflush(stdout);

    char* report = malloc(size);
    if (report == NULL) {
        return 1;
    }
    memset(report, ' ', size);
    char path[] = ".Results-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0) {
        return 1;
    }
    int failed = write(descriptor, report, size) != (ssize_t)size;
    failed |= fsync(descriptor) != 0;
    failed |= close(descriptor) != 0;
    failed |= rename(path, "Results") != 0;
    const int directory = open(".", O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    free(report);
    return failed;
}
