// Conversion of the call interface's UTF-16 texts into the byte encodings printers take.
#ifndef VK_PRINTER_TEXTENCODING_H
#define VK_PRINTER_TEXTENCODING_H

// UTF-16 text (host order, up to its first zero unit) -> zero-terminated text in
// targetEncoding (an iconv name; the printers take "GBK" and "UTF-8"). The result comes from
// malloc and the caller frees it. Null when the encoding is unknown, when any character
// cannot be represented (the whole text is rejected, never cut short), when text or
// targetEncoding is null, or when memory runs out; the two conversion failures print a line
// on standard output.
char* ConvertFromWideChar(const char16_t* text, const char* targetEncoding);

// Zero-terminated UTF-8 text -> zero-terminated text in targetEncoding ("UTF-8" or "GBK",
// matched without regard to case). The result comes from malloc and the caller frees it.
// Null, with the reason as the thread's last error, when text is not well-formed UTF-8, when a
// character cannot be represented, for another encoding, or when memory runs out.
char* ConvertFromUtf8(const char* text, const char* targetEncoding);

#endif
