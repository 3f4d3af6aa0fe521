/*
 * Wraps dlopen and dlsym so that a failure comes back as readable text; RTLD_NOW makes a library
 * with unresolved functions fail in Open, not at a later call.
 */
#include "platform/scene/shared_library.h"

#include <dlfcn.h>

bool SharedLibrary::Open(const char* soname, std::string& error) {
    _soname = soname;
    _handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!_handle) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + _soname;
    }
    return _handle != nullptr;
}

void* SharedLibrary::Symbol(const char* name, std::string& error) const {
    void* symbol = _handle ? dlsym(_handle, name) : nullptr;
    if (!symbol) error = _soname + " has no " + name;
    return symbol;
}
