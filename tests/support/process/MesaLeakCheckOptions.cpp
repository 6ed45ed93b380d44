// Leak-checker options of the test programs that load Mesa's drivers.
//
// Mesa's driver libraries are loaded at run time and use dynamic
// thread-local storage. When the checker follows __tls_get_addr it can
// record a thread's dynamic TLS block while glibc has not finished setting
// it up, and then faults scanning a bogus range at exit ("Tracer caught
// signal 11"), so the run ends without a verdict. Without that tracking the
// checker still scans every thread's static TLS and stacks.
//
// SDL's X11 video driver opens a D-Bus connection that libdbus keeps for the
// life of the process, and Debian 12's lavapipe keeps a small allocation of
// every graphics pipeline after the pipeline is destroyed; the gallium
// library of the newer Mesa (llvmpipe's OpenGL) leaves small allocations of
// its own behind when a context goes away while its worker threads are still
// busy; Mesa's GLX library keeps the allocations of a context made in an X
// window after the context is gone. None of these is ours to free.

extern "C" const char* __lsan_default_options() {
    return "intercept_tls_get_addr=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libvulkan_lvp.so\n"
           "leak:libgallium\n"
           "leak:libGLX_mesa.so\n";
}
