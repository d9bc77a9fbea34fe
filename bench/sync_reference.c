/* The physical references for from-table: COUNT files of 76 bytes written
 * into FOLDER under temporary names and renamed onto their names, as plainly
 * as C can, in two ways:
 *   each  write, fsync and rename each file; sync the folder once at the end
 *   once  write every file, one syncfs, rename them all, sync the folder
 * Usage: bench_sync_reference each|once FOLDER COUNT */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void names(int i, char* temp, char* name)
{
    snprintf(temp, 64, ".m%06d.OM7.tmp", i);
    snprintf(name, 64, "m%06d.OM7", i);
}

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[1], "each") != 0 && strcmp(argv[1], "once") != 0)) {
        fprintf(stderr, "usage: bench_sync_reference each|once FOLDER COUNT\n");
        return 2;
    }
    const int once = strcmp(argv[1], "once") == 0;
    const int count = atoi(argv[3]);
    const int folder = open(argv[2], O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return 1;
    unsigned char bytes[76] = {0};
    char temp[64], name[64];
    for (int i = 0; i < count; ++i) {
        names(i, temp, name);
        const int fd = openat(folder, temp, O_CREAT | O_EXCL | O_WRONLY, 0666);
        if (fd < 0 || write(fd, bytes, sizeof bytes) != (ssize_t)sizeof bytes)
            return 1;
        if (!once && fsync(fd) != 0)
            return 1;
        if (close(fd) != 0)
            return 1;
        if (!once && renameat(folder, temp, folder, name) != 0)
            return 1;
    }
    if (once) {
        if (syncfs(folder) != 0)
            return 1;
        for (int i = 0; i < count; ++i) {
            names(i, temp, name);
            if (renameat(folder, temp, folder, name) != 0)
                return 1;
        }
    }
    return fsync(folder) == 0 ? 0 : 1;
}
