// In a build with the address sanitizer, a library once loaded stays loaded: the leak check at
// exit then still reads the globals of the libraries that SDL and Mesa unload (the GL driver
// keeps its state there) and names their code. Defined in the program, this dlclose is the one
// every library calls.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int dlclose(void*) { return 0; }
#endif
