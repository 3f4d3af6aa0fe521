#pragma once
// A shared library loaded when first needed instead of at start, and its
// entry points looked up by name. Loaded libraries stay for the process's life.

#include <string>

class SharedLibrary {
public:
    // Loads `soname`; false, with the loader's reason in `error`, when it cannot.
    bool Open(const char* soname, std::string& error);
    // Points `fn` at the library's `name`; false, with the reason in `error`, when it lacks it.
    template <typename F>
    bool Bind(const char* name, F& fn, std::string& error) const {
        fn = reinterpret_cast<F>(Symbol(name, error));
        return fn != nullptr;
    }

private:
    void* Symbol(const char* name, std::string& error) const;

    void* _handle = nullptr;
    std::string _soname;
};
