/* Compiled as C11: the public header must be usable from C. Opens a file port, writes,
 * flushes and closes it, and checks the bytes in the file. */
#include <stdio.h>
#include <string.h>

#include "vkprinter.h"

static int closedCount;

static void OnClosed(void* user) {
    (void)user;
    ++closedCount;
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "c_api_test.bin";
    static const unsigned char bytes[] = {0x1B, 0x40, 'H', 'i', 0x0A, 0x00, 0xFF};
    PrinterHandle* handle = Port_OpenFile(path);
    if (!handle) {
        fprintf(stderr, "open failed\n");
        return 1;
    }
    if (Port_SetClosedCallback(handle, OnClosed, NULL) != 1) return 2;
    if (Port_Write(handle, bytes, (int)sizeof bytes, 1000) != (int)sizeof bytes) return 3;
    Port_Flush(handle);
    Port_Close(handle);
    if (closedCount != 1) return 4;
    if (Port_Write(handle, bytes, 1, 1000) != -1) return 5; /* stale handle */

    FILE* file = fopen(path, "rb");
    if (!file) return 6;
    unsigned char back[16];
    size_t n = fread(back, 1, sizeof back, file);
    fclose(file);
    if (n != sizeof bytes || memcmp(back, bytes, n) != 0) return 7;
    puts("ok");
    return 0;
}
