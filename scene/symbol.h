// Names of shapes and textures, interned: a Symbol is a small number that
// stands for one name for the life of the process, so that components copy
// and compare their names as integers. Interned names are never freed: a
// process holds the names its grammars, and its graphics-card runs, gave.
// Safe from any number of threads.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class Symbol {
public:
    Symbol() = default;  // the empty name
    Symbol(std::string_view name);
    Symbol(const char* name) : Symbol(std::string_view(name)) {}
    Symbol(const std::string& name) : Symbol(std::string_view(name)) {}

    const std::string& str() const;
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return id_ == 0; }
    uint32_t id() const { return id_; }  // 0 for the empty name, then in order of first use

    // Code that reads a name as text keeps working.
    operator const std::string&() const { return str(); }

    friend bool operator==(Symbol a, Symbol b) { return a.id_ == b.id_; }
    friend bool operator!=(Symbol a, Symbol b) { return a.id_ != b.id_; }
    // Comparisons with text do not intern it.
    friend bool operator==(Symbol a, const char* b) { return a.str() == b; }
    friend bool operator!=(Symbol a, const char* b) { return a.str() != b; }
    friend bool operator==(const char* a, Symbol b) { return b.str() == a; }
    friend bool operator!=(const char* a, Symbol b) { return b.str() != a; }
    friend bool operator==(Symbol a, const std::string& b) { return a.str() == b; }
    friend bool operator!=(Symbol a, const std::string& b) { return a.str() != b; }
    friend bool operator==(const std::string& a, Symbol b) { return b.str() == a; }
    friend bool operator!=(const std::string& a, Symbol b) { return b.str() != a; }
    friend std::string operator+(Symbol a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, Symbol b) { return a + b.str(); }
    friend std::string operator+(Symbol a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, Symbol b) { return a + b.str(); }
    // In the order of the names, as strings sort.
    friend bool operator<(Symbol a, Symbol b) { return a.id_ != b.id_ && a.str() < b.str(); }

private:
    uint32_t id_ = 0;
};

std::ostream& operator<<(std::ostream& out, Symbol symbol);
