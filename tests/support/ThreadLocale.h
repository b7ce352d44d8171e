// Switches the calling thread (only) to a locale for the scope, so a test can change how
// text converts without disturbing tests running on other threads.
#ifndef VK_TESTS_THREADLOCALE_H
#define VK_TESTS_THREADLOCALE_H

#include <locale.h>

class ThreadLocale {
public:
    explicit ThreadLocale(const char* name);
    ~ThreadLocale();
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

    // False when the system lacks the locale; the thread then keeps its own.
    bool ok() const { return locale_ != nullptr; }

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

#endif
