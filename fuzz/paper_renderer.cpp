// The virtual printer's paper simulator on fuzzed byte streams: any bytes, fed in two pieces
// split where the first byte says (a command cut across reads), must be read, logged and
// drawn without crashing or running long. Finished jobs stay in memory (no job sink, so no
// pictures are written). Inputs are as large as the costliest streams known (the bomb-*
// seeds): a stream's cost must stay within a small factor of its length, and scripts/fuzz
// runs this target with a short time-out per input, so one that costs more is flagged.
#include <cstdint>

#include "CommandInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 256 * 1024 + 1) return 0;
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
