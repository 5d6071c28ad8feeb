// Helpers for the grammar tests: grammar text as files and parsed grammars
// that release themselves.
#pragma once

#include "grammar/model.h"
#include "grammar/parser.h"
#include "tests/temp_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The text as an open, rewound file: the scanner's and parser's input.
inline std::FILE* textFile(const std::string& text)
{
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

// Grammar text as a file on disk, removed when the object goes.
using GrammarFile = TempFile;

// One parse of a text: its status, what it printed and what it built.
struct Parsed {
    int status = -1;
    std::string output;
    Grammar grammar{};

    explicit Parsed(const std::string& text)
    {
        std::FILE* file = textFile(text);
        testing::internal::CaptureStdout();
        status = parseGrammar(file, grammar);
        output = testing::internal::GetCapturedStdout();
        std::fclose(file);
    }
    ~Parsed()
    {
        for (int i = 0; i < grammar.ruleCount; ++i)
            releaseRule(grammar.rules[i]);
    }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    const ActionListSet& alternatives(int rule) const { return *grammar.rules[rule].actionLists; }
    const Action& action(int rule, int list, int index) const
    {
        return grammar.rules[rule].actionLists->lists[list].actions[index];
    }
};
