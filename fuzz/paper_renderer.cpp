// The virtual printer's paper simulator on fuzzed byte streams: any bytes, fed in two pieces
// split where the first byte says (a command cut across reads), must be read, logged and
// drawn without crashing or running long. Finished jobs stay in memory (no job sink, so no
// pictures are written).
#include <cstdint>

#include "CommandInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 16384) return 0;
    const int paper = data[0] & 0x80 ? CommandInterpreter::kPaper58mm
                                     : CommandInterpreter::kPaper80mm;
    const std::size_t split = (data[0] & 0x7F) < size - 1 ? (data[0] & 0x7F) : size - 1;
    ++data;
    --size;
    CommandInterpreter interpreter(paper);
    interpreter.Feed(data, split);
    interpreter.Feed(data + split, size - split);
    interpreter.EndOfStream();
    return 0;
}
