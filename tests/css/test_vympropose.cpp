// The commands vym proposes: the words of the command line given, with
// the proposal's edits, quoted so that a shell gives the program back
// exactly those words.
#include "vympropose.h"
#include "bashwords.h"
#include "vymparse.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The options whose value is the next word are read from the declarations
// (a command's and those of the commands above it, whatever their kind; a
// flag or an argument is none), so that a proposal putting another file in
// the first argument's place counts past every one of them, one declared
// later too.
TEST(VymPropose, TheValuedOptionsAreThoseDeclaredWithAValue)
{
    CLI::App app("vym");
    std::string home, file, alias, mode, creator, conflicts, later;
    int every = 0;
    bool restart = false, deletes = false;
    app.add_option("--home", home);
    CLI::App* a = app.add_subcommand("apply");
    a->add_option("file", file);
    a->add_option("alias", alias);
    a->add_option("--mode", mode)->check(CLI::IsMember({"insert", "both"}));
    a->add_option("--creator", creator);
    a->add_option("--commit-every", every);
    a->add_flag("--restart", restart);
    a->add_flag("--deletes", deletes);
    a->add_option("--conflicts", conflicts);
    a->add_option("--later", later);   // an option added after the others
    std::vector<std::string> valued = VymValuedOptions(*a);
    std::sort(valued.begin(), valued.end());
    const std::vector<std::string> want = {"--commit-every", "--conflicts", "--creator", "--home", "--later", "--mode"};
    EXPECT_EQ(valued, want);
    // Each valued option before the file argument: the file, never a value, replaced.
    for (const std::string& option : want) {
        const std::vector<std::string> was = VymProposeFrom({"apply", option, "copy.xf", "copy.xf", "T", "--deletes"});
        const std::string command = VymCommandWith({VymEdit::Argument(1, "run.xf", valued), VymEdit::Flag("--restart")});
        VymProposeFrom(was);
        const std::vector<std::string> words = {"apply", option, "copy.xf", "run.xf", "T", "--deletes", "--restart"};
        EXPECT_EQ(BashWords(command), words) << command;
    }
}

}  // namespace
