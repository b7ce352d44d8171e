/*
 * Installs a new locale on the calling thread alone and restores the earlier one at destruction.
 */
#include "ThreadLocale.h"

ThreadLocale::ThreadLocale(const char* name) : locale_(newlocale(LC_ALL_MASK, name, nullptr)) {
    if (locale_) previous_ = uselocale(locale_);
}

ThreadLocale::~ThreadLocale() {
    if (locale_) {
        uselocale(previous_);
        freelocale(locale_);
    }
}
