// vymbatch.cpp - splits a line of `vym batch` into its words.
#include "vymbatch.h"

#include <cstring>

namespace {

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

// What a character outside quotes would make the shell do that vym does
// not: null when it is plain text.
const char* Refused(char c)
{
    switch (c) {
    case '|':
    case '&':
    case ';':
    case '<':
    case '>':
    case '(':
    case ')':
        return "an operator of the shell";
    case '$':
    case '`':
        return "an expansion of the shell";
    default:
        return nullptr;
    }
}

BatchSplit Bad(std::string* why, const std::string& text)
{
    *why = text;
    return BatchSplit::Bad;
}

}  // namespace

BatchSplit VymBatchSplit(const std::string& text, std::vector<std::string>* words, std::string* why)
{
    words->clear();
    why->clear();
    if (text.size() > kBatchCommandMax)
        return Bad(why, "the command is longer than " + std::to_string(kBatchCommandMax) + " bytes");
    if (std::memchr(text.data(), '\0', text.size()))
        return Bad(why, "a NUL byte, which no word of a command can hold");
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || Blank(c)) {
            if (inWord)
                words->push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        if (c == '#' && !inWord)
            break;   // a comment, to the end of the line (always the text's last)
        if (c == '\\') {
            if (i + 1 == text.size())
                return BatchSplit::Open;
            if (text[++i] != '\n') {
                word += text[i];
                inWord = true;
            }
            continue;
        }
        if (c == '\'') {
            const size_t close = text.find('\'', i + 1);
            if (close == std::string::npos)
                return BatchSplit::Open;
            word.append(text, i + 1, close - i - 1);
            inWord = true;
            i = close;
            continue;
        }
        if (c == '"') {
            inWord = true;
            for (++i;; ++i) {
                if (i >= text.size())
                    return BatchSplit::Open;
                if (text[i] == '"')
                    break;
                if (text[i] == '\\' && i + 1 < text.size() && std::strchr("$`\"\\\n", text[i + 1])) {
                    if (text[++i] != '\n')
                        word += text[i];
                    continue;
                }
                if (text[i] == '\\' && i + 1 == text.size())
                    return BatchSplit::Open;
                if (text[i] == '$' || text[i] == '`')
                    return Bad(why, std::string("\"") + text[i] +
                                        "\" inside double quotes, an expansion of the shell: quote it with single "
                                        "quotes or a backslash");
                word += text[i];
            }
            continue;
        }
        if (const char* what = Refused(c))
            return Bad(why, std::string("\"") + c + "\", " + what + ": quote it to pass it to the command");
        word += c;
        inWord = true;
    }
    if (inWord)
        words->push_back(word);
    return BatchSplit::Words;
}
