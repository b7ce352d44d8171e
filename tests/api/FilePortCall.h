// A parameterized test whose row makes one call on a handle: the call goes to a fresh file
// port, so what the printer would have received can be read back byte for byte.
#ifndef VK_TESTS_API_FILEPORTCALL_H
#define VK_TESTS_API_FILEPORTCALL_H

#include <gtest/gtest.h>

#include <string>

#include "HexBytes.h"
#include "TempDir.h"
#include "vkprinter.h"

// Row needs a call(PrinterHandle*) returning int and an operator<< naming the row.
template <class Row>
class FilePortCall : public ::testing::TestWithParam<Row> {
protected:
    // Makes the row's call on a port that is closed again before the bytes are read, so every
    // byte is flushed. Fails the test fatally when the port does not open: use with
    // ASSERT_NO_FATAL_FAILURE.
    void CallOnFilePort(int* result, Bytes* written) {
        const Row& row = this->GetParam();
        const std::string path = dir.File("port.bin");
        PrinterHandle* handle = Port_OpenFile(path.c_str());
        ASSERT_NE(handle, nullptr) << row;
        *result = row.call(handle);
        Port_Close(handle);
        *written = ReadFileBytes(path);
    }

    TempDir dir;
};

#endif
