// The conversion step each platform supplies to TextEncoding: iconv on Linux,
// WideCharToMultiByte on Windows. Both give the same results and the same failure reasons.
#ifndef VK_PRINTER_TEXTENCODINGPLATFORM_H
#define VK_PRINTER_TEXTENCODINGPLATFORM_H

// Well-formed UTF-8 -> GBK, from malloc; null with the thread's last error set when a
// character has no GBK form (naming it by its position, counted in characters) or memory
// runs out.
char* ConvertUtf8ToGbk(const char* text);

#endif
