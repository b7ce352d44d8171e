/*
 * Finds a bracketed tag in a list by plain substring search; null gives false.
 */
#include "BuildTimeLists.h"

#include <cstring>

bool listNamesTag(const char* list, const char* tag)
{
    return list && tag && std::strstr(list, tag) != nullptr;
}
