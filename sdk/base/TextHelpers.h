// Text conversion shared by every wide-string form of the SDK. Each function returns a new
// zero-terminated block from malloc that the caller releases with free, or null.
//
// The conversions use the locale the process selected (a Qt application selects the user's
// locale once at start); they never switch the process locale themselves, which would race
// with every other thread. In the plain C locale each UTF-16 unit keeps its low byte and each
// byte becomes the unit of the same value (Latin-1).
#ifndef VK_IO_TEXTHELPERS_H
#define VK_IO_TEXTHELPERS_H

#include <cstddef>

// UTF-16 text -> 8-bit text in the locale's encoding; characters the encoding lacks become '?'.
char* NarrowFromWideChar(const char16_t* text);

// 8-bit text in the locale's encoding -> UTF-16; undecodable bytes become U+FFFD.
char16_t* WideFromNarrow(const char* text);

// Copy of s (strlen(s) + 1 bytes), or null for a null s.
char* DuplicateString(const char* s);

// Number of UTF-16 units before the terminator (0 for null).
std::size_t WideLength(const char16_t* text);

#endif
