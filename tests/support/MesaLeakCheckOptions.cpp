// Leak-checker options of the test programs that load Mesa's drivers.
//
// Mesa's driver libraries are loaded at run time and use dynamic
// thread-local storage. When the checker follows __tls_get_addr it can
// record a thread's dynamic TLS block while glibc has not finished setting
// it up, and then faults scanning a bogus range at exit ("Tracer caught
// signal 11"), so the run ends without a verdict. Without that tracking the
// checker still scans every thread's static TLS and stacks.

extern "C" const char* __lsan_default_options() {
    return "intercept_tls_get_addr=0";
}
