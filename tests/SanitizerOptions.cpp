// Default options of the sanitizer runtimes in the sanitized build, linked into the program and
// every test program: a report ends the program with a non-zero status, leaks are checked at exit,
// and leaks that belong to the system libraries alone are suppressed (tests/lsan.supp). Options
// given in ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS come on top of these.

#define GDQ_SANITIZER_DEFAULT extern "C" __attribute__((used, visibility("default"))) const char*

// intercept_tls_get_addr=0: the runtime of GCC 12 takes some dynamic TLS blocks of loaded libraries
// (Qt's plugins) for an old glibc layout, and the leak checker then crashes at exit.
GDQ_SANITIZER_DEFAULT __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:"
           "intercept_tls_get_addr=0";
}

GDQ_SANITIZER_DEFAULT __lsan_default_options()
{
    return "suppressions=" GDQ_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

GDQ_SANITIZER_DEFAULT __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
