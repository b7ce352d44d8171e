#!/usr/bin/env python3
"""The layer check finds what it is for, on a small tree made for it."""
import os
import tempfile
import unittest

import check_layers


class CheckLayersTest(unittest.TestCase):
    def tree(self, files):
        top = tempfile.TemporaryDirectory()
        self.addCleanup(top.cleanup)
        for path, text in files.items():
            full = os.path.join(top.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        return top.name

    def test_cases(self):
        base = {
            "include/vkprinter.h": "",
            "base/Log.h": '#include "vkprinter.h"\n',
            "io/Port.h": '#include "base/Log.h"\n',
            "io/posix/Port_posix.h": '#include "io/Port.h"\n',
            "io/win/Port_win.h": '#include "io/Port.h"\n',
            "printer/Encoder.h": '#include "io/Port.h"\n',
            "api/Calls.cpp": '#include "printer/Encoder.h"\n#include "Sibling.h"\n',
            "api/Sibling.h": "",
        }
        cases = [
            ("a tree in layer order", {}, []),
            ("base includes io", {"base/Bad.cpp": '#include "io/Port.h"\n'},
             ["base/Bad.cpp: includes io/Port.h from io/, a layer above base/"]),
            ("io includes the call interface",
             {"io/Bad.cpp": '#include "api/Sibling.h"\n'},
             ["io/Bad.cpp: includes api/Sibling.h from api/, a layer above io/"]),
            ("posix includes win", {"io/posix/Bad.cpp": '#include "io/win/Port_win.h"\n'},
             ["io/posix/Bad.cpp: includes io/win/Port_win.h, the other system's code"]),
            ("the decoder", {"printer/Bad.cpp": '#include "T85Decoder.h"\n'},
             ["printer/Bad.cpp: includes T85Decoder.h, the decoder that is not the library's"]),
            ("a path that is gone", {"io/Bad.cpp": '#include "io/Gone.h"\n'},
             ["io/Bad.cpp: includes io/Gone.h, which is not in the SDK"]),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                self.assertEqual(sorted(check_layers.faults(self.tree({**base, **extra}))),
                                 expected)


if __name__ == "__main__":
    unittest.main()
