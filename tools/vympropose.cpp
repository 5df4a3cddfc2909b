// vympropose - the commands vym proposes, from the command line being run.
#include "vympropose.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace {

std::vector<std::string> g_words;

// Whether `word` is `option` itself, or `option=VALUE`.
bool Names(const std::string& word, const std::string& option, bool* joined)
{
    *joined = word.size() > option.size() && word.compare(0, option.size(), option) == 0 &&
              word[option.size()] == '=';
    return word == option || *joined;
}

// Removes every occurrence of `option` before a "--" (with the word after
// it when it takes a value and is not given as option=VALUE); the index of
// the first, or the end.
size_t Remove(std::vector<std::string>* words, const std::string& option, bool takesValue)
{
    size_t first = words->size();
    for (size_t i = 0; i < words->size() && (*words)[i] != "--";) {
        bool joined = false;
        if (!Names((*words)[i], option, &joined)) {
            ++i;
            continue;
        }
        first = std::min(first, i);
        const size_t n = takesValue && !joined && i + 1 < words->size() ? 2 : 1;
        words->erase(words->begin() + static_cast<std::ptrdiff_t>(i), words->begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    return first;
}

bool SameWord(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::vector<std::string> VymProposeFrom(std::vector<std::string> words)
{
    std::swap(words, g_words);
    return words;
}

std::string VymShellWord(const std::string& word)
{
    // A control byte (a newline) would break the proposal's line: written
    // as the $'...' quoting of bash, ksh and zsh shows it.
    if (std::any_of(word.begin(), word.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        std::string out = "$'";
        for (unsigned char c : word) {
            char esc[8];
            if (c == '\\' || c == '\'')
                out += std::string("\\") + static_cast<char>(c);
            else if (c < 0x20 || c == 0x7f) {
                std::snprintf(esc, sizeof esc, "\\x%02x", c);
                out += esc;
            } else
                out += static_cast<char>(c);
        }
        return out + "'";
    }
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_-./,:=+@%").find(static_cast<char>(c)) != std::string_view::npos;
    });
    if (plain)
        return word;
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string VymCommandOf(const std::vector<std::string>& words)
{
    std::string out = "vym";
    for (const std::string& w : words)
        out += " " + VymShellWord(w);
    return out;
}

std::string VymCommandWith(const std::vector<VymEdit>& edits)
{
    std::vector<std::string> words = g_words;
    // Options go before a "--", after which every word is an argument.
    auto optionsEnd = [&words] { return std::find(words.begin(), words.end(), "--"); };
    for (const VymEdit& e : edits) {
        switch (e.What) {
        case VymEdit::Kind::Set: {
            const size_t at = std::min<size_t>(Remove(&words, e.Option, true), optionsEnd() - words.begin());
            const auto pos = words.begin() + static_cast<std::ptrdiff_t>(at);
            // A parser takes a separate word "-x" for an option of its own.
            if (!e.Value.empty() && e.Value[0] == '-')
                words.insert(pos, e.Option + "=" + e.Value);
            else
                words.insert(pos, {e.Option, e.Value});
            break;
        }
        case VymEdit::Kind::Flag:
            if (std::find(words.begin(), optionsEnd(), e.Option) == optionsEnd())
                words.insert(optionsEnd(), e.Option);
            break;
        case VymEdit::Kind::Drop: Remove(&words, e.Option, true); break;
        case VymEdit::Kind::DropFlag: Remove(&words, e.Option, false); break;
        case VymEdit::Kind::Append:
            // An argument that reads as an option goes after a "--".
            if (!e.Option.empty() && e.Option[0] == '-' && optionsEnd() == words.end())
                words.push_back("--");
            words.push_back(e.Option);
            break;
        case VymEdit::Kind::Swap: {
            auto a = std::find_if(words.begin(), words.end(), [&](const std::string& w) { return SameWord(w, e.Option); });
            auto b = std::find_if(words.begin(), words.end(), [&](const std::string& w) { return SameWord(w, e.Value); });
            if (a != words.end() && b != words.end())
                std::iter_swap(a, b);
            break;
        }
        case VymEdit::Kind::Argument: {
            // Never another word equal to it: a file, or an option's value.
            size_t n = 0;
            bool rest = false;
            for (size_t i = 0; i < words.size(); ++i) {
                const std::string& w = words[i];
                if (!rest && w == "--") {
                    rest = true;
                    continue;
                }
                if (!rest && w.size() > 1 && w[0] == '-') {
                    if (std::find(e.Valued.begin(), e.Valued.end(), w) != e.Valued.end())
                        ++i;   // its value
                    continue;
                }
                if (n++ == e.Index) {
                    words[i] = e.Value;
                    break;
                }
            }
            break;
        }
        case VymEdit::Kind::MoveAfter: {
            auto a = std::find_if(words.begin(), words.end(), [&](const std::string& w) { return SameWord(w, e.Option); });
            if (a == words.end())
                break;
            const std::string moved = *a;
            words.erase(a);
            auto b = std::find_if(words.begin(), words.end(), [&](const std::string& w) { return SameWord(w, e.Value); });
            words.insert(b == words.end() ? b : b + 1, moved);
            break;
        }
        }
    }
    return VymCommandOf(words);
}
