/* Compiled as C11 against the shared library only: opens a TCP port to a printer, reads its
 * status and prints a line. The port number is the first argument. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vkprinter.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    PrinterHandle* handle = Port_OpenTcp("127.0.0.1", (unsigned short)atoi(argv[1]), 5000);
    if (!handle) {
        fprintf(stderr, "open failed\n");
        return 1;
    }
    int status = Pos_QueryPrinterStatus(handle, 3000);
    /* The printer was started with the status answers 16,12,12,12. */
    if (status != 0x0C0C0C16) {
        fprintf(stderr, "status 0x%08X\n", (unsigned)status);
        Port_Close(handle);
        return 3;
    }
    static const char line[] = "Hello from C\n";
    if (Pos_PrintText(handle, line) != 1 || Pos_FeedLines(handle, 3) != 1) {
        Port_Close(handle);
        return 4;
    }
    Port_Close(handle);
    puts("ok");
    return 0;
}
