// The commands vym proposes: the words of the command line given, with
// the proposal's edits, quoted so that a shell gives the program back
// exactly those words.
#include "vympropose.h"
#include "bashwords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ProposeCase {
    std::vector<std::string> given;
    std::vector<VymEdit> edits;
    std::vector<std::string> want;   // the words after "vym"
};

TEST(VymPropose, EditsKeepEveryOtherWordAndQuoteForTheShell)
{
    const std::vector<std::string> apply = {"--home", "/h", "apply", "my file.xf", "pg", "--creator", "s1",
                                            "--commit-every=500"};
    const ProposeCase cases[] = {
        // a flag added once, an option's value replaced in its place, one dropped with its value
        {apply, {VymEdit::Flag("--restart"), VymEdit::Flag("--restart")},
         {"--home", "/h", "apply", "my file.xf", "pg", "--creator", "s1", "--commit-every=500", "--restart"}},
        {apply, {VymEdit::Set("--creator", "s2")},
         {"--home", "/h", "apply", "my file.xf", "pg", "--creator", "s2", "--commit-every=500"}},
        {apply, {VymEdit::Set("--commit-every", "100"), VymEdit::Drop("--creator")},
         {"--home", "/h", "apply", "my file.xf", "pg", "--commit-every", "100"}},
        // words a shell would read otherwise: quotes, $, a newline
        {{"apply", "it's $HOME.xf", "pg"}, {VymEdit::Flag("--restart")}, {"apply", "it's $HOME.xf", "pg", "--restart"}},
        {{"apply", "nl\nname.xf", "pg"}, {}, {"apply", "nl\nname.xf", "pg"}},
        // after "--" every word is an argument: options go before it
        {{"apply", "--commit-every", "9", "--", "-w.xf", "pg"}, {VymEdit::Flag("--restart"), VymEdit::Set("--mode", "both")},
         {"apply", "--commit-every", "9", "--restart", "--mode", "both", "--", "-w.xf", "pg"}},
        {{"delete-all", "db", "t", "--", "--force"}, {VymEdit::DropFlag("--force")}, {"delete-all", "db", "t", "--", "--force"}},
        // an argument that reads as an option goes after a "--"
        {{"delete-all", "db", "t"}, {VymEdit::Append("child"), VymEdit::Append("--truncate")},
         {"delete-all", "db", "t", "child", "--", "--truncate"}},
        // arguments given the wrong way round, in any case
        {{"apply", "pg", "f.xf", "--restart"}, {VymEdit::Swap("f.xf", "PG")}, {"apply", "f.xf", "pg", "--restart"}},
    };
    for (const ProposeCase& c : cases) {
        const std::vector<std::string> outer = VymProposeFrom(c.given);
        const std::string command = VymCommandWith(c.edits);
        VymProposeFrom(outer);
        SCOPED_TRACE(command);
        EXPECT_EQ(command.find('\n'), std::string::npos) << "a proposal is one line";
        ASSERT_EQ(command.rfind("vym ", 0), 0u);
        EXPECT_EQ(BashWords(command), c.want);
    }
}

}  // namespace
