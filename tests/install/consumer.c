/*
 * Writes one line through the file port to argv[1] or out.bin, and exits 0 only when every byte
 * was written.
 */
#include <string.h>

#include <vkprinter.h>

int main(int argc, char** argv) {
    static const char text[] = "installed\n";
    PrinterHandle* handle = Port_OpenFile(argc > 1 ? argv[1] : "out.bin");
    if (!handle) return 1;
    int written = Port_Write(handle, text, (int)strlen(text), 1000);
    Port_Close(handle);
    return written == (int)strlen(text) ? 0 : 2;
}
