// The printer profile of code-page text: which ESC t number selects which page.
#include <mutex>
#include <string>

#include "api/PrinterCall.h"
#include "vkprinter.h"
#include "printer/CodePages.h"

namespace {

// Returns FindCodePage's index, or a negative value after recording why; a null name shows as
// (null) in the reason.
int PageOrRefuse(const char* codePage) {
    const int page = FindCodePage(codePage);
    if (page < 0) {
        const std::string reason = std::string("\"") + (codePage ? codePage : "(null)") +
                                   "\" is not a code page the SDK knows";
        CallFailure::InvalidArgument(reason.c_str());
    }
    return page;
}

}  // namespace

VKPRINTER_API int Pos_SetCodePageNumber(PrinterHandle* handle, const char* codePage, int number) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        const int page = PageOrRefuse(codePage);
        if (page < 0) return false;
        // VK_CODEPAGE_MISSING is accepted besides 0 to 255, whatever its value.
        if (number != VK_CODEPAGE_MISSING && (number < 0 || number > 255)) {
            CallFailure::InvalidArgument("an ESC t number is 0 to 255, or VK_CODEPAGE_MISSING");
            return false;
        }
        // The handle hold keeps the handle alive but not exclusive, so other calls on the same
        // handle may touch the profile at once; the mutex serializes them.
        std::lock_guard<std::mutex> lock(h.codePageText.mutex);
        h.codePageText.profile.Assign(page, number);
        return true;
    });
}

VKPRINTER_API int Pos_GetCodePageNumber(PrinterHandle* handle, const char* codePage, int* number) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // The output address is checked before the name, so a null address is refused even for an
        // unknown page.
        if (!number) {
            CallFailure::InvalidArgument("the number's address is null");
            return false;
        }
        const int page = PageOrRefuse(codePage);
        if (page < 0) return false;
        std::lock_guard<std::mutex> lock(h.codePageText.mutex);
        *number = h.codePageText.profile.number[page];
        return true;
    });
}

VKPRINTER_API int Pos_SetCodePageReplacement(PrinterHandle* handle, int replacement) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // Printable ASCII only: it prints the same in every page and mode.
        if (replacement != 0 && (replacement < 0x20 || replacement > 0x7E)) {
            CallFailure::InvalidArgument(
                "the replacement is 0 or a printable ASCII character (0x20 to 0x7E)");
            return false;
        }
        std::lock_guard<std::mutex> lock(h.codePageText.mutex);
        h.codePageText.replacement = static_cast<char>(replacement);
        return true;
    });
}
