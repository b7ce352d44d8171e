/*
 * Lists the names of the local print queues. A first EnumPrintersA call with no buffer reports the
 * bytes needed. Up to three more calls then fill an 8-byte-aligned block of that size with
 * PRINTER_INFO_2A records, and the name of each record is copied out.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winspool.h>

#include "io/enum/win/VKPrnIOEnumerator_win.h"

#include <cstdint>

std::vector<std::string> VKPrnIOEnumerator_win::ListEntries() {
    std::vector<std::string> names;
    DWORD needed = 0;
    DWORD returned = 0;
    ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    // A queue added between the two calls makes the list longer: ask again, a few times.
    for (int attempt = 0; attempt < 3 && needed > 0; ++attempt) {
        // Whole 8-byte units keep the PRINTER_INFO_2A records aligned.
        std::vector<std::uint64_t> block((needed + sizeof(std::uint64_t) - 1) /
                                         sizeof(std::uint64_t));
        const DWORD size = static_cast<DWORD>(block.size() * sizeof(std::uint64_t));
        returned = 0;
        // When this call fails, it updates needed, so the next attempt uses the larger size the
        // spooler reports.
        if (::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(block.data()),
                            size, &needed, &returned)) {
            const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(block.data());
            for (DWORD i = 0; i < returned; ++i) {
                if (printers[i].pPrinterName) names.emplace_back(printers[i].pPrinterName);
            }
            return names;
        }
        // Any other error, or a list that is still too long after three attempts, gives an empty
        // list.
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    }
    return names;
}
