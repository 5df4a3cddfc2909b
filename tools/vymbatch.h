// vymbatch.h - the commands of `vym batch`: one to a line, its words split
// as a POSIX shell splits them, with no expansion of any kind.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class BatchSplit {
    Words,   // the text is a whole command (no words: a blank or comment line)
    Open,    // the text ends inside quotes or after a backslash: the command goes on on the next line
    Bad,     // the command cannot be run: *why says what is wrong
};

// The longest command a batch reads, its lines joined.
constexpr size_t kBatchCommandMax = 1 << 20;

// Splits `text`, one command's lines with their newlines, into *words.
// Blanks and tabs outside quotes separate words; a backslash outside quotes
// keeps the character after it as it stands (before a newline it joins the
// lines); '...' keeps everything up to the next single quote; inside "..."
// a backslash keeps only $, `, ", \ and a newline. A # that begins a word
// begins a comment, to the end of the line. The shell's operators and
// expansions (| & ; < > ( ) $ `) are refused unless quoted, as is a NUL
// byte anywhere: vym would not do what the shell would have done with them.
BatchSplit VymBatchSplit(const std::string& text, std::vector<std::string>* words, std::string* why);
