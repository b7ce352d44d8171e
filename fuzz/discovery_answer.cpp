// The discovery-answer parser on fuzzed datagrams that end exactly where the input ends.
// An accepted answer has zero-terminated texts within their fields and the sender's address
// as its IP text.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "io/enum/VKNetPrinterEnumerator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 4096) return 0;
    std::uint32_t sender = 0;
    std::memcpy(&sender, data, 4);
    const std::size_t length = size - 4;
    std::unique_ptr<unsigned char[]> datagram(new unsigned char[length ? length : 1]);
    if (length) std::memcpy(datagram.get(), data + 4, length);
    NetPrinterAnswer answer;
    std::memset(&answer, 0x5A, sizeof answer);
    if (!VKNetPrinterEnumerator::ParseAnswer(datagram.get(), static_cast<int>(length), sender,
                                             &answer)) {
        return 0;
    }
    if (length != static_cast<std::size_t>(VKNetPrinterEnumerator::kAnswerLength)) std::abort();
    if (strnlen(answer.mac, sizeof answer.mac) == sizeof answer.mac) std::abort();
    if (strnlen(answer.ip, sizeof answer.ip) == sizeof answer.ip) std::abort();
    if (strnlen(answer.name, sizeof answer.name) == sizeof answer.name) std::abort();
    in_addr address{};
    address.s_addr = sender;
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, ip, sizeof ip);
    if (std::strcmp(ip, answer.ip) != 0) std::abort();
    return 0;
}
