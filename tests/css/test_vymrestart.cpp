// The status journal's record of a run of `vym apply` (the alias it ran
// through, its options that change what a row becomes) and its reader are
// one format: every byte a name can hold, and every awkward name of the
// outside list, written and read back as it was; a record vym never writes
// (one changed by hand) is refused with what is wrong with it.
#include "vympropose.h"
#include "bashwords.h"
#include "vymrestart.h"
#include "vympaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The outside list of awkward names: a line each, \n \t \\ and \xHH
// standing for their bytes.
std::vector<std::string> AwkwardNames()
{
    std::ifstream in(AWKWARD_NAMES_PATH);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::string name;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                name += line[i];
                continue;
            }
            const char c = line[++i];
            if (c == 'x' && i + 2 < line.size()) {
                name += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                name += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            }
        }
        names.push_back(name);
    }
    return names;
}

// Records of a run with `value` in each place a record holds a name: the
// alias, the conflict file's path, the compiled object's, the exit's file.
std::vector<RunRecord> RecordsWith(const std::string& value)
{
    const std::string path = "/d/" + value;
    return {
        {value, {{"--mode", "both"}}},
        {"PG", {{"--mode", "insert"}, {"--deletes", ""}, {"--conflicts", path}, {"--rule", "X"}, {"--exit", value + ".so"}}},
        {"PG", {{"--compiled", path}, {"--conflicts", path + "2"}, {"--delete-all", ""}}},
    };
}

void ExpectRoundTrip(const RunRecord& r, const std::string& what)
{
    const std::string text = RunRecordText(r);
    for (unsigned char c : text)
        ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << what << ": a record holds printable ASCII only: " << text;
    RunRecord back;
    std::string why;
    ASSERT_TRUE(ReadRunRecord(text, &back, &why)) << what << ": " << text << ": " << why;
    EXPECT_EQ(back.Alias, r.Alias) << what;
    EXPECT_EQ(back.Options, r.Options) << what;
}

TEST(VymRestartRecord, EveryByteAndEveryAwkwardNameReadsBackAsWritten)
{
    for (int b = 1; b <= 255; ++b) {
        const std::string one(1, static_cast<char>(b));
        for (const std::string& value : {one, "a" + one + "z", one + one})
            for (const RunRecord& r : RecordsWith(value))
                ExpectRoundTrip(r, "byte " + std::to_string(b));
    }
    const std::vector<std::string> names = AwkwardNames();
    ASSERT_GE(names.size(), 10u) << AWKWARD_NAMES_PATH;
    for (const std::string& name : names)
        for (const RunRecord& r : RecordsWith(name))
            ExpectRoundTrip(r, name);
}

// A record of the earlier release (its options alone, values quoted as a
// shell takes them, the commit interval among them) still reads.
TEST(VymRestartRecord, AnEarlierReleasesRecordReads)
{
    RunRecord r;
    std::string why;
    ASSERT_TRUE(ReadRunRecord("--commit-every 500 --conflicts '/d/my file.xf' --mode both --rule R", &r, &why)) << why;
    EXPECT_EQ(r.Alias, "");
    EXPECT_EQ(r.Options.at("--conflicts"), "/d/my file.xf");
    EXPECT_EQ(r.Options.at("--commit-every"), "500");
    ASSERT_TRUE(ReadRunRecord("--conflicts '/d/it'\\''s.xf' --mode insert --rule A", &r, &why)) << why;
    EXPECT_EQ(r.Options.at("--conflicts"), "/d/it's.xf");
}

// What a hand may make of a record, each refused with what is wrong.
TEST(VymRestartRecord, RecordsVymNeverWritesAreRefusedByName)
{
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "it is empty"},
        {"via PG --mode both --mode insert", "--mode given twice"},
        {"via PG --mode both\n--deletes", "a newline between its words"},
        {"via PG --mode\tboth", "a tab between its words"},
        {"via PG --mode both  --deletes", "two blanks"},
        {"via PG --mode both ", "a blank at its end"},
        {"via PG --mode both --exit ../../x", "--exit without --conflicts"},
        {"via PG --mode both --conflicts /c.xf --rule R --exit x.so", "--exit without --rule X"},
        {"via PG --mode both --rule A", "--rule without --conflicts"},
        {"via PG --mode both --conflicts /c.xf", "--conflicts without its --rule"},
        {"via PG --mode sideways", "--mode sideways, which is no mode"},
        {"via PG --compiled /o.apo --mode both", "--mode beside --compiled"},
        {"via PG --deletes", "neither --mode nor --compiled"},
        {"via PG --mode both --bogus 1", "no option vym records: --bogus"},
        {"via PG --mode both --commit-every 500", "--commit-every, which this release does not record"},
        {"--mode both --commit-every 0x10", "--commit-every 0x10, which is no count"},
        {"via PG --compiled o.apo", "--compiled o.apo, not a whole path"},
        {"via PG --mode", "--mode without its value"},
        {"via PG --conflicts $'/c.xf --rule R --mode both", "a quote left open"},
        {"via PG --conflicts $'/c\\q.xf' --rule R --mode both", "an escape vym does not write"},
        {"via PG --mode $'both'", "not spelled as vym writes them"},
        {"via PG --mode both --deletes", "not spelled as vym writes them"},
        {"via", "no alias after via"},
        {"--mode both; rm -rf /", "a byte it never holds outside quotes"},
        {"via PG --mode both conflicts-hash 0a1b2c3d", "conflicts-hash without --conflicts"},
        {"via PG --conflicts /c.xf --mode both --rule R conflicts-hash 0A1B2C3D", "which is no file's hash"},
        {"--conflicts /c.xf --mode both --rule R conflicts-hash 0a1b2c3d", "conflicts-hash without --conflicts"},
    };
    for (const auto& c : cases) {
        RunRecord r;
        std::string why;
        EXPECT_FALSE(ReadRunRecord(c.text, &r, &why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
}

// A proposal that sets an awkward value, typed into a shell as printed,
// gives vym back that value as the option's own (a value that reads as an
// option joined to it with "="); another alias takes the alias argument's
// place, never that of a word equal to it (the home, the file, a value).
TEST(VymRestartRecord, AProposalGivesEveryAwkwardValueBackAsItsOption)
{
    const std::vector<std::string> valued = {"--home", "--conflicts", "--creator"};
    for (const std::string& name : AwkwardNames()) {
        const std::vector<std::string> was =
            VymProposeFrom({"--home", "pgb", "apply", "pgb", "pgb", "--creator", "pgb", "--conflicts", "x"});
        const std::string command = VymCommandWith(
            {VymEdit::Set("--conflicts", name), VymEdit::Argument(2, "PGA", valued), VymEdit::Flag("--restart")});
        VymProposeFrom(was);
        const std::vector<std::string> words = BashWords(command);
        std::vector<std::string> want = {"--home", "pgb", "apply", "pgb", "PGA", "--creator", "pgb"};
        if (name[0] == '-')
            want.push_back("--conflicts=" + name);
        else
            want.insert(want.end(), {"--conflicts", name});
        want.push_back("--restart");
        EXPECT_EQ(words, want) << command;
    }
}

}  // namespace
