// Built into every test program: the leak checker's view of libraries we cannot change.

// libdbus, which SDL2 opens for its input-method support, keeps one allocation for the
// process's life that SDL 2.26 has no way to release. fontconfig, which Xft asks for the
// overlays' fonts, keeps its configuration and matched patterns for the process's life too.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

// Mesa's software rasteriser (llvmpipe) runs uninstrumented worker threads whose own locking the
// race detector cannot see. libstdc++'s ctype<char>::narrow fills its cache from several threads
// with the same bytes (std::regex compiles through it); the library is not instrumented either.
extern "C" const char* __tsan_default_suppressions() {
    return "race:swrast_dri.so\n"
           "race:std::ctype<char>::narrow\n";
}
