/* The physical references for om7tool table and sheet of a folder: plain C
 * that does the same reading and writes the same amount, as cheaply as C
 * can. Both list FOLDER's .OM7 and .OM2 files, sort the names byte by byte,
 * open each relative to the folder and read its 76 bytes.
 *   table FOLDER TEXTS   prints om7tool table's CSV, byte for byte: each
 *                        field is looked up in TEXTS (made by bench_fleetscale
 *                        from the catalogue), no formatting at all
 *   sheet FOLDER SHEET   prints the text of SHEET (one file's sheet, as
 *                        om7tool sheet prints it) for every file
 * Output goes out in pieces of 64 KiB. Files must be 76 bytes and every
 * index in its list, as the benchmark's are.
 * Usage: bench_fleet_reference table|sheet FOLDER TEXTS|SHEET */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char out[1 << 16];
static size_t used;

static void flush(void)
{
    if (used && write(STDOUT_FILENO, out, used) != (ssize_t)used)
        exit(1);
    used = 0;
}

static void put(const char* text, size_t size)
{
    if (used + size > sizeof out)
        flush();
    memcpy(out + used, text, size);
    used += size;
}

static int byName(const void* a, const void* b)
{
    return strcmp(*(char* const*)a, *(char* const*)b);
}

static int settingsFile(const char* name)
{
    const size_t n = strlen(name);
    return n >= 4 && name[0] != '.' && (strcasecmp(name + n - 4, ".om7") == 0 || strcasecmp(name + n - 4, ".om2") == 0);
}

static char* slurp(const char* path, size_t* size)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        exit(1);
    fseek(f, 0, SEEK_END);
    *size = (size_t)ftell(f);
    rewind(f);
    char* text = malloc(*size + 1);
    if (!text || fread(text, 1, *size, f) != *size)
        exit(1);
    fclose(f);
    text[*size] = 0;
    return text;
}

/* TEXTS: the header line, then a line "offset width count" per field in
 * table order, followed by its `count` texts, one a line, already as CSV
 * fields (a Boolean has the two texts false and true). */
struct Field {
    int offset, width, count;
    const char** texts;
    size_t* sizes;
};

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[1], "table") != 0 && strcmp(argv[1], "sheet") != 0)) {
        fprintf(stderr, "usage: bench_fleet_reference table|sheet FOLDER TEXTS|SHEET\n");
        return 2;
    }
    const int table = strcmp(argv[1], "table") == 0;
    const char* folder = argv[2];
    size_t prefixSize = strlen(folder);
    char prefix[4096];
    snprintf(prefix, sizeof prefix, "%s%s", folder, folder[prefixSize - 1] == '/' ? "" : "/");
    prefixSize = strlen(prefix);

    size_t given;
    char* text = slurp(argv[3], &given);
    struct Field fields[64];
    int fieldCount = 0;
    const char* header = text;
    size_t headerSize = 0;
    if (table) {
        char* line = strtok(text, "\n");
        header = line;
        headerSize = strlen(line);
        while ((line = strtok(NULL, "\n"))) {
            struct Field* f = &fields[fieldCount++];
            sscanf(line, "%d %d %d", &f->offset, &f->width, &f->count);
            f->texts = malloc(sizeof(char*) * (size_t)f->count);
            f->sizes = malloc(sizeof(size_t) * (size_t)f->count);
            for (int i = 0; i < f->count; ++i) {
                f->texts[i] = strtok(NULL, "\n");
                f->sizes[i] = strlen(f->texts[i]);
            }
        }
    }

    const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = dir < 0 ? NULL : fdopendir(dup(dir));
    if (!listing)
        return 1;
    size_t count = 0, capacity = 1024;
    char** names = malloc(sizeof(char*) * capacity);
    for (struct dirent* e; (e = readdir(listing));) {
        if (!settingsFile(e->d_name))
            continue;
        if (count == capacity)
            names = realloc(names, sizeof(char*) * (capacity *= 2));
        names[count++] = strdup(e->d_name);
    }
    closedir(listing);
    qsort(names, count, sizeof(char*), byName);

    if (table) {
        put(header, headerSize);
        put("\r\n", 2);
    }
    for (size_t i = 0; i < count; ++i) {
        unsigned char bytes[76];
        const int fd = openat(dir, names[i], O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || read(fd, bytes, sizeof bytes) != (ssize_t)sizeof bytes || close(fd) != 0)
            return 1;
        if (!table) {
            put(text, given);
            continue;
        }
        put(prefix, prefixSize);
        put(names[i], strlen(names[i]));
        for (int k = 0; k < fieldCount; ++k) {
            const struct Field* f = &fields[k];
            int value = bytes[f->offset];
            if (f->width == 2)
                value |= bytes[f->offset + 1] << 8;
            else
                value = value != 0;
            if (value >= f->count)
                return 1;
            put(",", 1);
            put(f->texts[value], f->sizes[value]);
        }
        put("\r\n", 2);
    }
    flush();
    return 0;
}
