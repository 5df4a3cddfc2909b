// vym_dal - `vym dal`: allocate DD names with dynamic file allocation and
// show its DD table. Every vym run is a process of its own, so `list` takes
// the allocations to make before it lists.
#include "vymcli.h"
#include "vymhost.h"
#include "vymreason.h"

#include "../fileio/dalvec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct DalArgs {
    std::string DDName;
    std::string Path;
    std::vector<std::string> Allocs;   // DDNAME=PATH
};

DalArgs g_args;

// Starts the environment and file allocation; null (with the reason shown)
// when either cannot start.
DAL_PubFunc* StartDal(const std::string& home, int* exitCode)
{
    return static_cast<DAL_PubFunc*>(VymCliStartComponent(home, DAL_COMP, "RXvDAL00", exitCode));
}

DalDescBlk* Table()
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    void* anchor = nullptr;
    env->EnvGetCompDB(0, DAL_COMP, &anchor);
    return static_cast<DalDescBlk*>(anchor);
}

// The DD name as the table keeps it, without its padding blanks.
std::string Trimmed(const char* ddName)
{
    std::string s(ddName);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Shows why `ddName` could not be allocated to `path`: what is wrong with
// the file, else the component's message for `rc` (without the operation
// it names: "Alloc:"), and the message number; a DDNAME that names a file
// while PATH names none says the arguments go the other way round.
void ShowFailure(const std::string& ddName, const std::string& path, int16_t rc, const DalAllocMsg& msg)
{
    auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    std::string why = rc == DALERR_DS_NOTFOUND ? KqtInputProblem(path, KqtInputUse::Positioned) : "";
    if (why.empty()) {
        const char* text = nullptr;
        err->ErrGetMsgText(DAL_COMP, rc, nullptr, &text);
        why = text && *text ? text : "failed";
        if (why.find(':') != std::string::npos && why.find(':') < 6)
            why.erase(0, why.find(':') + 1);
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
        const char* token = env->EnvGetTLS() ? env->EnvGetTLS()->Edata.Token1 : "";
        if (rc == DALERR_PARM_INVALID && token && *token)
            why += " (" + std::string(token) + ")";
        if (msg.Reason)
            why += " (reason " + std::to_string(msg.Reason) + ")";
    }
    std::fprintf(stderr, "vym: dal alloc: %s cannot be allocated to %s: %s (message %d)\n",
                 ddName.empty() ? "a DD name" : ddName.c_str(), path.c_str(), why.c_str(), rc);
    if (!ddName.empty() && !KqtInputProblem(path, KqtInputUse::Positioned).empty() &&
        KqtInputProblem(ddName, KqtInputUse::Positioned).empty())
        std::fprintf(stderr, "vym: %s is a file: the DD name goes first: vym dal alloc DDNAME PATH\n",
                     ddName.c_str());
}

// Allocates a DD name (empty: a generated one) to an existing file; the
// name allocated, or empty after a failure. Names too long for the request
// are handed over uncut, so that the component refuses them itself.
std::string Allocate(DAL_PubFunc* dal, const std::string& ddName, const std::string& path, DalExistParm* out)
{
    // The file is read through its DD name: one this user cannot read so is
    // refused now, as any file a command reads.
    if (!KqtInputProblem(path, KqtInputUse::Positioned).empty()) {
        ShowFailure(ddName, path, DALERR_DS_NOTFOUND, DalAllocMsg{});
        return "";
    }
    std::error_code ec;
    std::string file = std::filesystem::absolute(path, ec).string();
    if (ec)
        file = path;
    DalExistParm p{};
    p.Flags = DAL_EXIST_ALLOCATE;
    std::memcpy(p.FileName, file.c_str(), std::min(file.size() + 1, sizeof p.FileName));
    DalAllocMsg msg{};
    int16_t rc;
    if (ddName.size() > DAL_DDNAME_LEN) {
        rc = dal->pDalFind(ddName.c_str());
    } else {
        std::memcpy(p.DDName, ddName.c_str(), ddName.size() + 1);
        rc = dal->pDalAllocExisting(&p, &msg);
    }
    if (rc) {
        ShowFailure(ddName, path, rc, msg);
        return "";
    }
    if (out)
        *out = p;
    return p.AssignedDDName;
}

void PrintEntry(const DalDDEntry* e)
{
    std::printf("%-8s  %-4s  %s\n", e->DDName, e->bDeleteOnFree ? "yes" : "no", e->FileName);
}

void PrintHeading()
{
    std::printf("%-8s  %-4s  %s\n", "DDNAME", "TEMP", "FILE");
}

int CmdAlloc(const std::string& home)
{
    int exitCode = kExitOk;
    DAL_PubFunc* dal = StartDal(home, &exitCode);
    if (!dal)
        return exitCode;
    DalExistParm p{};
    std::string name = Allocate(dal, g_args.DDName, g_args.Path, &p);
    if (name.empty()) {
        exitCode = kExitFault;
    } else {
        PrintHeading();
        for (const DalDDEntry* e = Table()->pDDHead; e; e = e->pNext)
            if (Trimmed(e->DDName) == name)
                PrintEntry(e);
        std::printf("blocking: block size %d, %u blocks, last block %d bytes\n", p.BlockSize,
                    static_cast<unsigned>(p.BlockCount), p.LastBlockLen);
    }
    VymEnvStop();
    return exitCode;
}

int CmdList(const std::string& home)
{
    int exitCode = kExitOk;
    DAL_PubFunc* dal = StartDal(home, &exitCode);
    if (!dal)
        return exitCode;
    for (const std::string& a : g_args.Allocs) {
        size_t eq = a.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "vym: --alloc %s: expected DDNAME=PATH\n", a.c_str());
            exitCode = kExitFault;
        } else if (Allocate(dal, a.substr(0, eq), a.substr(eq + 1), nullptr).empty()) {
            exitCode = kExitFault;
        }
    }
    const DalDDEntry* first = Table()->pDDHead;
    if (!first)
        std::printf("(no DD names allocated)\n");
    else
        PrintHeading();
    for (const DalDDEntry* e = first; e; e = e->pNext)
        PrintEntry(e);
    VymEnvStop();
    return exitCode;
}

VymCommands g_dalCommands({"dal"}, [](CLI::App& app, VymCliContext& ctx) {
    // Each command line starts from the options' defaults (a batch parses many).
    g_args = DalArgs{};
    CLI::App* dal = app.add_subcommand("dal", "Dynamic file allocation: DD names and the DD table");
    dal->require_subcommand(1);
    CLI::App* alloc =
        dal->add_subcommand("alloc", "Allocate a DD name to an existing file and show its entry and blocking");
    VymDeclare(alloc->add_option("DDNAME", g_args.DDName, "DD name of at most 8 characters (\"\": a generated SYSnnnnn)"),
               VymKind::DDName)
        ->required();
    VymInputFile(alloc->add_option("PATH", g_args.Path, "An existing file"))->required();
    alloc->callback([&ctx] { ctx.exitCode = CmdAlloc(ctx.home); });
    CLI::App* list = dal->add_subcommand("list", "Show the DD table, newest entry first");
    VymText(list->add_option("--alloc", g_args.Allocs, "DDNAME=PATH to allocate before listing (repeatable)"));
    list->callback([&ctx] { ctx.exitCode = CmdList(ctx.home); });
});

}  // namespace
