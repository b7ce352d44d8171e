/* Compiled as C11: the public header must be usable from C. Opens a file port, writes raw
 * bytes and UTF-8 text, flushes and closes it, and checks the bytes in the file and what the
 * written callback saw; reads a port URI into its plain struct. */
#include <stdio.h>
#include <string.h>

#include "vkprinter.h"

static int closedCount;
static int writtenBytes;

static void OnWritten(const unsigned char* bytes, int count, void* user) {
    (void)bytes;
    (void)user;
    writtenBytes += count;
}

static void OnClosed(void* user) {
    (void)user;
    ++closedCount;
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "c_api_test.bin";
    static const unsigned char bytes[] = {0x1B, 0x40, 'H', 'i', 0x0A, 0x00, 0xFF};
    VKPortUri uri;
    if (Port_ParseUri("serial:/dev/ttyS0?baud=19200&stop=1.5", &uri) != 1 || uri.kind != VK_PORT_SERIAL ||
        uri.baud != 19200 || uri.stopBits != VK_STOPBITS_ONE_AND_HALF || strcmp(uri.target, "/dev/ttyS0") != 0)
        return 8;
    if (Port_OpenUri("tcp://") != NULL || Port_GetLastError() != VK_ERR_INVALID_ARGUMENT) return 8;
    PrinterHandle* handle = Port_OpenFile(path);
    if (!handle) {
        fprintf(stderr, "open failed\n");
        return 1;
    }
    if (Port_SetClosedCallback(handle, OnClosed, NULL) != 1) return 2;
    if (Port_SetWrittenCallback(handle, OnWritten, NULL) != 1) return 2;
    if (Port_Write(handle, bytes, (int)sizeof bytes, 1000) != (int)sizeof bytes) return 3;
    /* UTF-8 from C: "中" goes out as GBK D6 D0; a broken sequence sends nothing. */
    if (Pos_PrintTextUtf8Bytes(handle, "\xE4\xB8\xAD", "GBK") != 1) return 3;
    if (Pos_PrintTextUtf8Bytes(handle, "\xE4\xB8", "UTF-8") != 0) return 3;
    if (Port_GetLastError() != VK_ERR_ENCODING) return 3;
    if (writtenBytes != (int)sizeof bytes + 2) return 3;
    if (strcmp(Port_GetVersion(), VKPRINTER_VERSION_STRING) != 0) return 3;
    Port_Flush(handle);
    Port_Close(handle);
    if (closedCount != 1) return 4;
    if (Port_Write(handle, bytes, 1, 1000) != -1) return 5; /* stale handle */

    FILE* file = fopen(path, "rb");
    if (!file) return 6;
    unsigned char back[16];
    size_t n = fread(back, 1, sizeof back, file);
    fclose(file);
    if (n != sizeof bytes + 2 || memcmp(back, bytes, sizeof bytes) != 0 || back[sizeof bytes] != 0xD6 ||
        back[sizeof bytes + 1] != 0xD0)
        return 7;
    puts("ok");
    return 0;
}
