// The commit record of a segmented output (dalcommit.h): a commit stopped
// after any of its steps is finished by the roll forward to exactly the new
// names; a record that does not read whole, that names anything but the
// output's own files, or that another user could have put there is left
// alone and nothing is renamed or removed; the leftovers of writers that
// never reached their commit go, those of a writer at work and other files
// stay; one writer holds an output's lock at a time.
#include "dalcommit.h"

#include "tmpdirfix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CommitTest : public TempDirTest {
protected:
    // A segment file of the file whose identity is `id`: its header and
    // trailer carry the id, `what` lies between them.
    static std::string Seg(const std::string& id, const std::string& what)
    {
        std::string block(1024, '\0');
        block.replace(0, 32, "Galvendor Quorvix Segmented File");
        block.replace(40, id.size(), id);
        return block + what + block;
    }
    // A file's bytes; a segment's the text between its header and trailer.
    static std::string Get(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        if (!f)
            return "(none)";
        std::stringstream s;
        s << f.rdbuf();
        std::string all = s.str();
        if (all.size() >= 2048 && all.rfind("Galvendor Quorvix Segmented File", 0) == 0)
            return all.substr(1024, all.size() - 2048);
        return all;
    }
    // The old file (three segments, identity OLD) and the new one (two,
    // identity NEW) under temporaries.
    DalCommit Prepare(const std::string& dir = "")
    {
        const std::string d = dir.empty() ? dir_ : dir;
        for (const char* n : {"arc_1.xf", "arc_2.xf", "arc.xf"})
            Put(d + "/" + n, Seg("{OLD}", std::string("old ") + n));
        DalCommit c;
        for (const char* n : {"arc_1.xf", "arc.xf"})
            AddRename(&c, d + "/" + n + ".0123abcd.tmp", d + "/" + n, Seg("{NEW}", std::string("new ") + n));
        c.Removals.push_back(d + "/arc_2.xf");
        c.Identities.push_back("{OLD}");
        c.Records.push_back(DalCommitRecordOf(d + "/arc.xf"));
        return c;
    }
    // A temporary made with `bytes` and its rename to `to`, as a writer
    // notes it (the file's device and inode).
    static void AddRename(DalCommit* c, const std::string& temp, const std::string& to, const std::string& bytes)
    {
        Put(temp, bytes);
        c->Renames.emplace_back(temp, to);
        c->Files.push_back(IdOf(temp));
    }
    static DalFileId IdOf(const std::string& path)
    {
        struct stat st {};
        lstat(path.c_str(), &st);
        return DalFileId{st.st_dev, st.st_ino};
    }
    // Every file under the test's folder: name, mode and bytes.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
            struct stat st;
            lstat(e.path().c_str(), &st);
            all[e.path().string()] = std::to_string(st.st_mode) + ":" + (S_ISREG(st.st_mode) ? Get(e.path()) : "");
        }
        return all;
    }
};

// Stopped after each step (the record, each rename, the removals, the
// record's removal), then rolled forward: the new file, whole, every time.
TEST_F(CommitTest, ACommitStoppedAfterAnyStepRollsForwardToTheNewFile)
{
    for (int stop = 1; stop <= 5; ++stop) {
        DalCommit c = Prepare();
        std::string why;
        ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
        if (stop > 1)
            DalCommitFinish(c, [&](int step) { return step < stop; });
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        EXPECT_EQ(rep.Found, stop < 5) << stop;
        EXPECT_TRUE(rep.Error.empty() && rep.Missing.empty()) << stop << ": " << rep.Error;
        EXPECT_EQ(Get(Path("arc_1.xf")), "new arc_1.xf") << stop;
        EXPECT_EQ(Get(Path("arc.xf")), "new arc.xf") << stop;
        EXPECT_EQ(Get(Path("arc_2.xf")), "(none)") << stop;
        EXPECT_EQ(Get(Path("arc.xf.commit")), "(none)") << stop;
        EXPECT_EQ(Get(Path("arc.xf.0123abcd.tmp")), "(none)") << stop;
    }
}

// A record cut short or changed is no commit: nothing renamed, nothing
// removed, the record left for a person to look at (and a file of that
// name that is no record at all is not taken for one).
TEST_F(CommitTest, ARecordThatDoesNotReadWholeIsLeftAlone)
{
    DalCommit c = Prepare();
    std::string why;
    ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
    std::string whole = Get(Path("arc.xf.commit"));
    for (const std::string& bad : {whole.substr(0, whole.size() - 4), whole.substr(0, whole.size() - 1),
                                   whole + "rename extra\n", std::string("somebody's notes\nend\n")}) {
        Put(Path("arc.xf.commit"), bad);
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        bool record = bad.rfind(DAL_COMMIT_HEAD, 0) == 0;   // else no record of ours: no failure either
        EXPECT_EQ(rep.Found && rep.Damaged, record) << bad;
        EXPECT_EQ(rep.Found, record) << bad;
        EXPECT_EQ(Get(Path("arc.xf")), "old arc.xf");
        EXPECT_EQ(Get(Path("arc_2.xf")), "old arc_2.xf");
        EXPECT_EQ(Get(Path("arc.xf.commit")), bad);
    }
}

// A record is a file anyone who may write the output's folder can put
// there: one that names files other than this output's temporaries, names
// and old segments (a segment name the writer makes, 1 to 1000 without
// leading zeros, whose header carries the old file's identity), or that is
// no copy of this output's, is left alone and no file anywhere changes.
TEST_F(CommitTest, ARecordNamingOtherFilesIsNotFollowed)
{
    const std::string other = Path("elsewhere");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    const std::string victim = other + "/arc_1.xf", mine = Path("mine.txt");
    const std::string tmp = Path("arc_1.xf.0123abcd.tmp");
    const std::string self = "record " + Path("arc.xf.commit") + "\n";
    const std::string head = std::string(DAL_COMMIT_HEAD) + "\n";
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"a removal in another folder", "remove " + victim + "\n" + self},
        {"a removal of a file that is no segment", "remove " + mine + "\n" + self},
        {"a rename onto another file", "rename " + tmp + "\nto " + mine + "\n" + self},
        {"a rename into another folder", "rename " + tmp + "\nto " + victim + "\n" + self},
        {"a rename of a file that is no temporary", "rename " + mine + "\nto " + Path("arc_1.xf") + "\n" + self},
        {"a record that lists no copy of itself", "remove " + Path("arc_2.xf") + "\nrecord " + other +
                                                      "/arc.xf.commit\n"},
        {"a record that is no output's", "remove " + Path("arc_2.xf") + "\n" + self + "record " + mine + "\n"},
        {"a removal of the standing file's own segment", "remove " + Path("arc_1.xf") + "\n" + self},
        {"a segment name with leading zeros", "remove " + Path("arc_01.xf") + "\n" + self},
        {"a segment name past the writer's", "remove " + Path("arc_1001.xf") + "\n" + self},
        {"a dated name", "remove " + Path("arc_20240101.xf") + "\n" + self},
        {"a segment name holding no segment", "remove " + Path("arc_7.xf") + "\n" + self},
        {"an old segment of another identity", "remove " + Path("arc_2.xf") + "\nidentity {OTHER}\n" + self},
        {"a removal of a name the new file takes", "rename " + tmp + "\nto " + Path("arc_1.xf") + "\nremove " +
                                                       Path("arc_1.xf") + "\n" + self},
    };
    for (const Case& c : cases) {
        Prepare();
        Put(victim, Seg("{OLD}", "victim"));
        Put(mine, "mine");
        Put(Path("arc_01.xf"), Seg("{OLDER}", "zeros"));
        Put(Path("arc_1001.xf"), Seg("{OLDER}", "past"));
        Put(Path("arc_20240101.xf"), Seg("{OLDER}", "dated"));
        Put(Path("arc_7.xf"), "notes");
        const std::string text = head + c.body + "end\n";
        Put(Path("arc.xf.commit"), text);
        const auto before = Snapshot();
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        EXPECT_TRUE(rep.Found && rep.Damaged) << c.what << ": " << rep.Error;
        EXPECT_NE(rep.Error.find("(left as it is)"), std::string::npos) << c.what << ": " << rep.Error;
        EXPECT_EQ(rep.Renamed + rep.Removed, 0) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
}

// A record this user did not write, or that others could have changed, is
// not followed, however well it reads: one owned by another user, one the
// group or anybody may write, a link to a record. It is no record of his:
// ignored (the output stands as its files are), and nothing changes.
TEST_F(CommitTest, ARecordAnotherUserCouldHaveWrittenIsNotFollowed)
{
    struct Case {
        const char* what;
        void (*make)(const std::string& record, const std::string& elsewhere);
    } cases[] = {
        {"writable by the group", [](const std::string& r, const std::string&) { chmod(r.c_str(), 0664); }},
        {"writable by anybody", [](const std::string& r, const std::string&) { chmod(r.c_str(), 0646); }},
        {"a link to a record", [](const std::string& r, const std::string& e) {
             rename(r.c_str(), e.c_str());
             symlink(e.c_str(), r.c_str());
         }},
        {"owned by another user", [](const std::string& r, const std::string&) {
             if (geteuid() == 0)
                 chown(r.c_str(), 65534, 65534);
         }},
    };
    for (const Case& k : cases) {
        if (std::string(k.what) == "owned by another user" && geteuid() != 0)
            GTEST_SKIP() << "giving a file to another user needs root";
        DalCommit c = Prepare();
        std::string why;
        ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
        k.make(Path("arc.xf.commit"), Path("saved.commit"));
        const auto before = Snapshot();
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        EXPECT_TRUE(rep.Found && rep.Foreign && !rep.Damaged) << k.what << ": " << rep.Error;
        EXPECT_NE(rep.Error.find("(ignored, left as it is)"), std::string::npos) << k.what << ": " << rep.Error;
        EXPECT_EQ(Snapshot(), before) << k.what;
        unlink(Path("arc.xf.commit").c_str());
        unlink(Path("saved.commit").c_str());
    }
}

// The folders a record names are opened once, when its steps are checked,
// and every step goes through them: a folder swapped for a link to another
// one between the check and the steps has nothing done in that other one.
TEST_F(CommitTest, AFolderSwappedForALinkAfterTheCheckIsNotActedIn)
{
    const std::string real = Path("real"), moved = Path("moved"), victim = Path("victim"), link = Path("out");
    ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(victim.c_str(), 0755), 0);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    DalCommit c = Prepare(real);
    for (auto& [from, to] : c.Renames) {
        from.replace(0, real.size(), link);
        to.replace(0, real.size(), link);
    }
    c.Removals[0].replace(0, real.size(), link);
    c.Records[0].replace(0, real.size(), link);
    Prepare(victim);   // the same names, with the same identities
    std::string why;
    ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
    DalCommitPlan plan;
    ASSERT_TRUE(DalCommitPlanOf(c, "", nullptr, &plan, &why)) << why;
    ASSERT_EQ(rename(real.c_str(), moved.c_str()), 0);
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    DalCommitReport rep = DalCommitRun(plan);
    EXPECT_TRUE(rep.Error.empty() && rep.Missing.empty()) << rep.Error;
    for (const char* n : {"arc_1.xf", "arc_2.xf", "arc.xf"})
        EXPECT_EQ(Get(victim + "/" + n), std::string("old ") + n) << n;
    EXPECT_EQ(Get(victim + "/arc.xf.0123abcd.tmp"), "new arc.xf");
    EXPECT_EQ(Get(moved + "/arc.xf"), "new arc.xf");
    EXPECT_EQ(Get(moved + "/arc_2.xf"), "(none)");
    EXPECT_EQ(Get(moved + "/arc.xf.commit"), "(none)");
}

// An old segment is checked again just before it goes: a writer that took
// its list before another writer's commit removes none of that writer's
// segments.
TEST_F(CommitTest, ARemovalChecksTheSegmentAgainJustBeforeIt)
{
    DalCommit c = Prepare();
    DalCommitPlan plan;
    std::string why;
    ASSERT_TRUE(DalCommitPlanOf(c, "", nullptr, &plan, &why)) << why;
    Put(Path("arc_2.xf"), Seg("{LATER}", "a later writer's arc_2.xf"));
    DalCommitReport rep = DalCommitRun(plan);
    EXPECT_EQ(rep.Removed, 0);
    EXPECT_EQ(Get(Path("arc_2.xf")), "a later writer's arc_2.xf");
    EXPECT_EQ(Get(Path("arc.xf")), "new arc.xf");
}

// A commit of two targets: the second target's steps are taken only where
// its copy of the record is there and reads the same. A copy gone with the
// target's temporaries still there was never written (the writer stopped
// between its copies), so nothing was renamed: the copies written go and
// both targets stay the old file. A copy removed after its steps (they
// are done) leaves the record read to finish. A copy that differs (or
// another user's file in its place) while the target's temporary is still
// the file the writer made was never written either: both stay old, never
// one target new and the other old.
TEST_F(CommitTest, AnotherTargetsStepsNeedItsCopyOfTheRecord)
{
    const std::string t2 = Path("t2");
    ASSERT_EQ(mkdir(t2.c_str(), 0755), 0);
    struct Case {
        std::string copy;
        const char* t1;   // what each target reads after the roll forward of target 1
        const char* t2;
        int skipped;
    } cases[] = {
        {"same", "new arc.xf", "new t2", 0},
        {"never written", "old arc.xf", "old t2", 2},
        {"gone after its steps", "new arc.xf", "new t2", 2},
        // Target 1 renamed in part: finished from its own record, never
        // undone; target 2 without its copy stays as it is.
        {"gone after target 1's first rename", "new arc.xf", "old t2", 2},
        {"differs", "old arc.xf", "old t2", 2},
        {"another user's file", "old arc.xf", "old t2", 2},
    };
    for (const Case& k : cases) {
        DalCommit c = Prepare();
        Put(t2 + "/arc.xf", Seg("{OLD2}", "old t2"));
        Put(t2 + "/arc_2.xf", Seg("{OLD2}", "old t2 arc_2.xf"));
        AddRename(&c, t2 + "/arc.xf.0123abcd.tmp", t2 + "/arc.xf", Seg("{NEW}", "new t2"));
        c.Removals.push_back(t2 + "/arc_2.xf");
        c.Identities.push_back("{OLD2}");
        c.Records.push_back(DalCommitRecordOf(t2 + "/arc.xf"));
        std::string why;
        ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why, [&](size_t copy) {
            if (copy == 1 && (k.copy == "never written" || k.copy == "another user's file"))
                unlink((t2 + "/arc.xf.commit").c_str());
        })) << why;
        if (k.copy == "gone after its steps") {
            // every rename and removal done (steps 2 to 5), the copies not yet
            DalCommitFinish(c, [](int step) { return step < 5; });
            unlink((t2 + "/arc.xf.commit").c_str());
        }
        if (k.copy == "gone after target 1's first rename") {
            DalCommitFinish(c, [](int step) { return step < 2; });
            unlink((t2 + "/arc.xf.commit").c_str());
        }
        if (k.copy == "differs")
            Put(t2 + "/arc.xf.commit", std::string(DAL_COMMIT_HEAD) + "\nend\n");
        if (k.copy == "another user's file") {
            if (geteuid() != 0) {
                std::system(("rm -rf '" + t2 + "'/*").c_str());
                continue;   // giving a file to another user needs root
            }
            Put(t2 + "/arc.xf.commit", "somebody else's");
            ASSERT_EQ(chown((t2 + "/arc.xf.commit").c_str(), 65534, 65534), 0);
        }
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        EXPECT_TRUE(rep.Found && !rep.Damaged && rep.Error.empty()) << k.copy << ": " << rep.Error;
        EXPECT_EQ(rep.Undone, std::string(k.t1) == "old arc.xf") << k.copy;
        EXPECT_EQ(Get(Path("arc.xf")), k.t1) << k.copy;
        EXPECT_EQ(Get(Path("arc_2.xf")), std::string(k.t1) == "new arc.xf" ? "(none)" : "old arc_2.xf") << k.copy;
        EXPECT_EQ(Get(Path("arc.xf.commit")), "(none)") << k.copy;
        EXPECT_EQ(Get(Path("arc.xf.0123abcd.tmp")), "(none)") << k.copy;
        EXPECT_EQ(Get(t2 + "/arc.xf"), k.t2) << k.copy;
        EXPECT_EQ(Get(t2 + "/arc_2.xf"), std::string(k.t2) == "new t2" ? "(none)" : "old t2 arc_2.xf") << k.copy;
        EXPECT_EQ(rep.Skipped, k.skipped) << k.copy;
        std::system(("rm -rf '" + t2 + "'/*").c_str());
    }
}

// Target 1 renamed in part, then its own copy of the record gone: target
// 2's roll forward undoes nothing there (its renamed segment and its
// temporaries stay) and refuses, naming the renamed file.
TEST_F(CommitTest, ATargetRenamedInPartIsNeverUndoneFromAnotherFolder)
{
    const std::string t2 = Path("t2");
    ASSERT_EQ(mkdir(t2.c_str(), 0755), 0);
    DalCommit c = Prepare();
    Put(t2 + "/arc.xf", Seg("{OLD2}", "old t2"));
    AddRename(&c, t2 + "/arc.xf.0123abcd.tmp", t2 + "/arc.xf", Seg("{NEW}", "new t2"));
    c.Records.push_back(DalCommitRecordOf(t2 + "/arc.xf"));
    std::string why;
    ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why, [](size_t) {})) << why;
    DalCommitFinish(c, [](int step) { return step < 2; });
    unlink(Path("arc.xf.commit").c_str());
    DalCommitReport rep = DalCommitRollForward(t2 + "/arc.xf");
    EXPECT_FALSE(rep.Undone);
    EXPECT_NE(rep.Error.find(Path("arc_1.xf")), std::string::npos) << rep.Error;
    EXPECT_EQ(Get(Path("arc_1.xf")), "new arc_1.xf");
    EXPECT_EQ(Get(Path("arc.xf.0123abcd.tmp")), "new arc.xf");
    EXPECT_EQ(Get(t2 + "/arc.xf.0123abcd.tmp"), "new t2");
}

// One writer of an output at a time: while a process holds the output's
// lock another gets it not, and learns which process holds it; a roll
// forward then leaves the record as it is. Let go, the lock file is gone
// and the next writer takes it.
TEST_F(CommitTest, OneWriterHoldsAnOutputsLockAtATime)
{
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DalOutputLock lock;
        long holder = 0;
        char ok = lock.Take(Path("arc.xf"), &holder) == 1 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        (void)!read(go[0], &ok, 1);
        lock.Release();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    DalOutputLock lock;
    long holder = 0;
    EXPECT_EQ(lock.Take(Path("arc.xf"), &holder), 0);
    EXPECT_EQ(holder, static_cast<long>(child));
    DalCommit c = Prepare();
    std::string why;
    ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
    const auto before = Snapshot();
    DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
    EXPECT_TRUE(rep.Found && rep.Damaged) << rep.Error;
    EXPECT_NE(rep.Error.find("is being written by process " + std::to_string(child)), std::string::npos)
        << rep.Error;
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(write(go[1], &ok, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(Get(Path("arc.xf.lock")), "(none)");
    EXPECT_EQ(lock.Take(Path("arc.xf"), &holder), 1);
    rep = DalCommitRollForward(Path("arc.xf"));   // this process's own lock: the caller's
    EXPECT_TRUE(rep.Found && !rep.Damaged && rep.Error.empty()) << rep.Error;
    EXPECT_EQ(Get(Path("arc.xf")), "new arc.xf");
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);
}

// A process that holds a shared `flock` on `path` (as user `uid`, when
// given) until `Done`; its id, once it holds it (0: it could not).
struct LockHolder {
    pid_t Pid = 0;
    int Go[2] = {-1, -1};
    LockHolder(const std::string& path, uid_t uid)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(Go) != 0)
            return;
        pid_t child = fork();
        if (child == 0) {
            char ok = 'n';
            if ((uid == geteuid() || (setgid(uid) == 0 && setuid(uid) == 0))) {
                int fd = open(path.c_str(), O_RDONLY);
                ok = fd >= 0 && flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
            }
            (void)!write(ready[1], &ok, 1);
            (void)!read(Go[0], &ok, 1);
            _exit(0);
        }
        char ok = 'n';
        if (child > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y')
            Pid = child;
        close(ready[0]);
        close(ready[1]);
        if (child > 0 && !Pid)
            Done(child);
    }
    void Done(pid_t child)
    {
        char go = 'g';
        (void)!write(Go[1], &go, 1);
        waitpid(child, nullptr, 0);
    }
    ~LockHolder()
    {
        if (Pid)
            Done(Pid);
        for (int fd : Go)
            if (fd >= 0)
                close(fd);
    }
};

// A lock file whose writer has ended (made any may read, as earlier
// releases made it) and that another process holds a shared lock on: a
// holder of another user's is no writer of this user's, so the lock is
// stale and goes, and so does a leftover temporary he holds; a holder of
// the user's own is named, never the writer that has ended.
TEST_F(CommitTest, ALeftoverLockHeldByAnotherProcessNamesItsHolderOrGoes)
{
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
    const std::string name = Path("arc.xf.lock"), text = "vym output lock, process " + std::to_string(dead) + "\n";
    for (uid_t uid : {geteuid(), static_cast<uid_t>(65534)}) {
        const bool others = uid != geteuid();
        SCOPED_TRACE(others ? "another user's holder" : "the user's own holder");
        if (others && geteuid() != 0)
            continue;   // a process of another user's needs root
        std::system(("rm -rf '" + dir_ + "'/*").c_str());
        Put(name, text);
        Put(Path("arc_1.xf.11111111.tmp"), "left by the writer that ended");
        ASSERT_EQ(chmod(name.c_str(), 0644), 0);
        ASSERT_EQ(chmod(Path("arc_1.xf.11111111.tmp").c_str(), 0644), 0);
        LockHolder lockHeld(name, uid), tempHeld(Path("arc_1.xf.11111111.tmp"), uid);
        ASSERT_NE(lockHeld.Pid, 0);
        ASSERT_NE(tempHeld.Pid, 0);
        DalOutputLock lock;
        long holder = 0;
        std::string why;
        if (others) {
            EXPECT_EQ(lock.Take(Path("arc.xf"), &holder, &why), 1) << why;
            EXPECT_EQ(Get(name), "vym output lock, process " + std::to_string(getpid()) + "\n");
            EXPECT_EQ(DalRemoveLeftoverTemps(Path("arc.xf"), "22222222"), 1);
            EXPECT_EQ(Get(Path("arc_1.xf.11111111.tmp")), "(none)");
            continue;
        }
        EXPECT_EQ(lock.Take(Path("arc.xf"), &holder, &why), 0) << why;
        EXPECT_EQ(holder, static_cast<long>(lockHeld.Pid));
        EXPECT_EQ(DalRemoveLeftoverTemps(Path("arc.xf"), "22222222"), 0);
        DalCommit c = Prepare();
        ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        EXPECT_NE(rep.Error.find("process " + std::to_string(lockHeld.Pid)), std::string::npos) << rep.Error;
        EXPECT_EQ(rep.Error.find("process " + std::to_string(dead) + " "), std::string::npos) << rep.Error;
        EXPECT_EQ(Get(name), text);
    }
}

// A lock file that another user of the folder put there as another name
// of one of the writer's files (a link, or a second name of the file) is
// never written: the writer's file keeps its bytes and its name.
TEST_F(CommitTest, ALockFilePlantedAsAnotherNameOfAFileIsNeverWritten)
{
    for (bool hard : {false, true}) {
        const std::string secret = Path("secret"), planted = Path("arc.xf.lock");
        Put(secret, "private bytes");
        ASSERT_EQ(hard ? link(secret.c_str(), planted.c_str()) : symlink(secret.c_str(), planted.c_str()), 0);
        {
            DalOutputLock lock;
            long holder = 0;
            lock.Take(Path("arc.xf"), &holder);
            EXPECT_EQ(Get(secret), "private bytes") << (hard ? "second name" : "link");
        }
        EXPECT_EQ(Get(secret), "private bytes") << (hard ? "second name" : "link");
        unlink(planted.c_str());
        unlink(secret.c_str());
    }
}

// A record cut short names the record and what to look at before it is
// removed by hand.
TEST_F(CommitTest, ADamagedRecordSaysWhatToCheckBeforeRemovingIt)
{
    Put(Path("arc.xf.commit"), std::string(DAL_COMMIT_HEAD) + "\nrename " + Path("arc.xf.0123abcd.tmp") + "\n");
    DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
    EXPECT_TRUE(rep.Found && rep.Damaged);
    EXPECT_EQ(rep.Error.rfind(Path("arc.xf.commit") + ": not a whole commit record (left as it is)", 0), 0u)
        << rep.Error;
    EXPECT_NE(rep.Error.find("no write of " + Path("arc.xf") + " is running"), std::string::npos) << rep.Error;
}

// Only the temporary names of this output go, not those of the write under
// way, of a writer at work (a file of its tag locked) or of other files.
TEST_F(CommitTest, LeftoversOfWritersThatNeverCommittedGo)
{
    const std::vector<std::string> gone = {"arc.xf.11111111.tmp", "arc_1.xf.11111111.tmp", "arc_12.xf.11111111.tmp",
                                           "arc.xf.commit.11111111.tmp"};
    const std::vector<std::string> kept = {"arc.xf.22222222.tmp", "arc_1.xf.33333333.tmp", "arc_2.xf.33333333.tmp",
                                           "other.xf.11111111.tmp", "arc_x.xf.11111111.tmp", "arc.xf.1111111.tmp",
                                           "arc.xf"};
    for (const auto& n : gone)
        Put(Path(n), "x");
    for (const auto& n : kept)
        Put(Path(n), "x");
    int fd = open(Path("arc_1.xf.33333333.tmp").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(DalRemoveLeftoverTemps(Path("arc.xf"), "22222222"), static_cast<int>(gone.size()));
    close(fd);
    for (const auto& n : gone)
        EXPECT_EQ(Get(Path(n)), "(none)") << n;
    for (const auto& n : kept)
        EXPECT_EQ(Get(Path(n)), "x") << n;
}

// The roll forward renames only what it can prove is the writer's own
// temporary: the device and inode its record gives, a regular file of the
// user running it with one name. A file that took a temporary's name after
// that temporary was renamed is left alone (the step is done); one that
// took it before is never renamed, and the output is refused by name.
TEST_F(CommitTest, ARollForwardRenamesOnlyTheFilesTheWriterMade)
{
    const std::string temp1 = Path("arc_1.xf.0123abcd.tmp");
    struct Case {
        const char* what;
        bool finishes;   // the roll forward ends in the new file
        std::function<void(const std::string& record)> plant;
        bool root = false;
    } cases[] = {
        {"a file at a temporary's name after its rename", true,
         [&](const std::string&) { Put(temp1, "planted after the rename"); }},
        {"another file at a temporary's name before its rename", false,
         [&](const std::string&) {
             rename(temp1.c_str(), Path("aside").c_str());   // kept: its inode is not reused
             Put(temp1, "planted");
         }},
        {"a temporary with a second name", false,
         [&](const std::string&) { link(temp1.c_str(), Path("second").c_str()); }},
        {"a record of an older writer, without the files it made", false,
         [&](const std::string& record) {
             std::string text = Get(record), out;
             std::istringstream lines(text);
             for (std::string l; std::getline(lines, l);)
                 if (l.rfind("file ", 0) != 0)
                     out += l + "\n";
             Put(record, out);
         }},
        {"a temporary given to another user", false,
         [&](const std::string&) { chown(temp1.c_str(), 65534, 65534); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.root && geteuid() != 0)
            continue;   // giving a file to another user needs root
        std::system(("rm -rf '" + dir_ + "'/*").c_str());
        DalCommit c = Prepare();
        std::string why;
        ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
        if (k.finishes)
            DalCommitFinish(c, [](int step) { return step < 2; });   // stopped after the first rename
        k.plant(Path("arc.xf.commit"));
        const auto before = Snapshot();
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        if (k.finishes) {
            EXPECT_TRUE(rep.Error.empty() && rep.Missing.empty()) << rep.Error;
            EXPECT_EQ(Get(Path("arc_1.xf")), "new arc_1.xf");
            EXPECT_EQ(Get(Path("arc.xf")), "new arc.xf");
            EXPECT_EQ(Get(temp1), "planted after the rename");
            continue;
        }
        EXPECT_NE(rep.Error.find(temp1), std::string::npos) << rep.Error;
        EXPECT_NE(rep.Error.find("(the output is unfinished)"), std::string::npos) << rep.Error;
        EXPECT_EQ(rep.Renamed, 0);
        EXPECT_EQ(Snapshot(), before);
    }
}

// The record is its writer's alone (mode 0600) and says who wrote it and
// which files it made; a copy never takes a name that holds a file.
TEST_F(CommitTest, TheRecordIsTheWritersAloneAndNeverReplacesAFile)
{
    DalCommit c = Prepare();
    std::string why;
    Put(Path("arc.xf.commit"), "my notes");
    EXPECT_FALSE(DalCommitWrite(c, "0123abcd", &why));
    EXPECT_NE(why.find(Path("arc.xf.commit")), std::string::npos) << why;
    EXPECT_EQ(Get(Path("arc.xf.commit")), "my notes");
    EXPECT_EQ(Get(Path("arc.xf.commit.0123abcd.tmp")), "(none)");
    unlink(Path("arc.xf.commit").c_str());
    ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
    struct stat st {};
    ASSERT_EQ(lstat(Path("arc.xf.commit").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string text = Get(Path("arc.xf.commit"));
    EXPECT_NE(text.find("\nowner " + std::to_string(geteuid()) + "\n"), std::string::npos) << text;
    const DalFileId id = IdOf(Path("arc.xf.0123abcd.tmp"));
    EXPECT_NE(text.find("\nfile " + std::to_string(id.Dev) + " " + std::to_string(id.Ino) + "\n"), std::string::npos)
        << text;
}

// The lock uses a file found at its name only when it is provably a lock
// of its own kind and user: a stale one goes, anything else (a file of the
// user's that is no lock, a directory, a link, a second name, a FIFO,
// another user's lock) is refused by name and left exactly as it was.
TEST_F(CommitTest, TheLockTakesOnlyItsOwnKindOfFile)
{
    const std::string name = Path("arc.xf.lock");
    struct Case {
        const char* what;
        int taken;
        std::function<void()> plant;
        bool root = false;
    } cases[] = {
        {"nothing", 1, [] {}},
        {"a stale lock of this user's", 1, [&] { Put(name, "vym output lock, process 999999\n"); }},
        {"a bare process id", -2, [&] { Put(name, "999999\n"); }},
        {"a file of the user's that is no lock", -2, [&] { Put(name, "my notes"); }},
        {"an empty file", -2, [&] { Put(name, ""); }},
        {"a directory", -2, [&] { mkdir(name.c_str(), 0755); }},
        {"a link to a stale lock", -2,
         [&] {
             Put(Path("stale"), "vym output lock, process 999999\n");
             symlink(Path("stale").c_str(), name.c_str());
         }},
        {"a second name of a stale lock", -2,
         [&] {
             Put(Path("stale"), "vym output lock, process 999999\n");
             link(Path("stale").c_str(), name.c_str());
         }},
        {"a FIFO", -2, [&] { mkfifo(name.c_str(), 0644); }},
        {"another user's stale lock", -2,
         [&] {
             Put(name, "vym output lock, process 999999\n");
             chown(name.c_str(), 65534, 65534);
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.root && geteuid() != 0)
            continue;   // giving a file to another user needs root
        std::system(("rm -rf '" + dir_ + "'/*").c_str());
        k.plant();
        const auto before = Snapshot();
        DalOutputLock lock;
        long holder = 0;
        std::string why;
        EXPECT_EQ(lock.Take(Path("arc.xf"), &holder, &why), k.taken) << why;
        if (k.taken == 1) {
            EXPECT_EQ(Get(name), "vym output lock, process " + std::to_string(getpid()) + "\n");
            lock.Release();
            EXPECT_EQ(Get(name), "(none)");
            continue;
        }
        EXPECT_EQ(why.rfind(name + " is ", 0), 0u) << why;
        EXPECT_NE(why.find("not a lock this writer made"), std::string::npos) << why;
        EXPECT_EQ(Snapshot(), before);
    }
}

// An interrupt removes the lock files the process holds, and nothing put
// at their names since.
TEST_F(CommitTest, AnInterruptRemovesTheLockFilesHeldAndNothingElse)
{
    DalOutputLock a, b;
    long holder = 0;
    ASSERT_EQ(a.Take(Path("a.xf"), &holder), 1);
    ASSERT_EQ(b.Take(Path("b.xf"), &holder), 1);
    ASSERT_EQ(unlink(Path("b.xf.lock").c_str()), 0);
    Put(Path("b.xf.lock"), "put there since");
    DalRemoveHeldLockFiles();
    EXPECT_EQ(Get(Path("a.xf.lock")), "(none)");
    EXPECT_EQ(Get(Path("b.xf.lock")), "put there since");
    b.Release();
    EXPECT_EQ(Get(Path("b.xf.lock")), "put there since");
}

// A file written in the place of another takes its permission bits only
// from a regular file of the writer's own, and never a set-user-id,
// set-group-id or sticky bit; a name the writer was not given is renamed
// onto only when it is free or holds such a file.
TEST_F(CommitTest, OnlyTheWritersOwnFileLendsItsModeOrIsReplaced)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool root;
        int kept;   // the bits taken over, -1 none
        bool replaced, replacedNamed;
    } cases[] = {
        {"nothing", [](const std::string&) {}, false, -1, true, true},
        {"the writer's 0640 file",
         [](const std::string& p) {
             Put(p, "x");
             chmod(p.c_str(), 0640);
         },
         false, 0640, true, true},
        {"the writer's set-user-id file",
         [](const std::string& p) {
             Put(p, "x");
             chmod(p.c_str(), 04755);
         },
         false, 0755, true, true},
        {"a link to a set-user-id file",
         [this](const std::string& p) {
             Put(Path("prog"), "x");
             chmod(Path("prog").c_str(), 04755);
             symlink(Path("prog").c_str(), p.c_str());
         },
         false, -1, false, true},
        {"another user's 0666 file",
         [](const std::string& p) {
             Put(p, "x");
             chmod(p.c_str(), 0666);
             chown(p.c_str(), 65534, 65534);
         },
         true, -1, false, true},
        {"a directory", [](const std::string& p) { mkdir(p.c_str(), 0777); }, false, -1, false, false},
    };
    int dir = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.root && geteuid() != 0)
            continue;   // giving a file to another user needs root
        std::system(("rm -rf '" + dir_ + "'/*").c_str());
        k.make(Path("out.xf"));
        struct stat st {};
        mode_t mode = 0;
        bool kept = lstat(Path("out.xf").c_str(), &st) == 0 && DalModeToKeep(st, &mode);
        EXPECT_EQ(kept ? static_cast<int>(mode) : -1, k.kept);
        EXPECT_EQ(DalRenameOntoRefused(dir, "out.xf", false).empty(), k.replaced);
        EXPECT_EQ(DalRenameOntoRefused(dir, "out.xf", true).empty(), k.replacedNamed);
    }
    close(dir);
}

// In a sticky folder a file named with --force is replaced only when it is
// the writer's own, or the folder owner's where the writer is root: another
// user's file there is refused to root too (the system's protected_regular),
// in a folder of root's and in one of another user's alike.
TEST_F(CommitTest, InAStickyFolderAnotherUsersFileIsRefusedToRootToo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving files to other users needs root";
    const struct {
        const char* what;
        uid_t folderOwner, fileOwner;
        bool sticky, replaced;
    } cases[] = {
        {"another user's file in root's sticky folder", 0, 65534, true, false},
        {"another user's file in a third user's sticky folder", 1, 65534, true, false},
        {"the folder owner's file in his sticky folder", 65534, 65534, true, true},
        {"root's own file in another user's sticky folder", 65534, 0, true, true},
        {"another user's file in a folder without the sticky bit", 0, 65534, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string shared = Path("shared");
        std::filesystem::remove_all(shared);
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), k.sticky ? 01777 : 0777), 0);
        ASSERT_EQ(chown(shared.c_str(), k.folderOwner, k.folderOwner), 0);
        const std::string file = shared + "/out.xf";
        Put(file, "his");
        ASSERT_EQ(chown(file.c_str(), k.fileOwner, k.fileOwner), 0);
        EXPECT_EQ(DalRenameOntoRefusedPath(file, true).empty(), k.replaced);
        EXPECT_FALSE(DalRenameOntoRefusedPath(file, false).empty() && k.fileOwner != 0);
        EXPECT_EQ(Get(file), "his");
    }
}

}  // namespace

// ---- two targets, stopped at every step, a copy of the record removed or planted ----------

// Target 1 (the test's folder): old arc_1, arc_2, arc; new arc_1, arc.
// Target 2 (t2): old arc alone; new arc_1 (a free name the commit claims)
// and arc.
class TwoTargetTest : public CommitTest {
protected:
    std::string T2() const { return Path("t2"); }
    DalCommit PrepareTwo()
    {
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove_all(e.path());
        mkdir(T2().c_str(), 0755);
        DalCommit c = Prepare();
        Put(T2() + "/arc.xf", Seg("{OLD2}", "old t2 arc.xf"));
        for (const char* n : {"arc_1.xf", "arc.xf"})
            AddRename(&c, T2() + "/" + n + ".0123abcd.tmp", T2() + "/" + n, Seg("{NEW}", std::string("new t2 ") + n));
        c.Records.push_back(DalCommitRecordOf(T2() + "/arc.xf"));
        return c;
    }
    // What a target's names hold: "old", "new", or the mix found.
    std::string Reads(int target) const
    {
        const std::string d = target == 1 ? dir_ : T2();
        const std::string p = target == 1 ? "" : "t2 ";
        std::string all;
        for (const char* n : {"arc_1.xf", "arc_2.xf", "arc.xf"})
            all += Get(d + "/" + n) + "|";
        const std::string old = target == 1 ? "old arc_1.xf|old arc_2.xf|old arc.xf|" : "(none)|(none)|old t2 arc.xf|";
        const std::string claimed = "|(none)|old t2 arc.xf|";   // an empty claim of a free name: no part of it
        if (all == old || (target == 2 && all == claimed))
            return "old";
        return all == "new " + p + "arc_1.xf|(none)|new " + p + "arc.xf|" ? "new" : all;
    }
};

// A two-target commit stopped after each of its steps (its claims, the
// first copy of the record, both copies, each rename, the removals), then
// either copy of the record removed or planted (another writer's record,
// another user's file), then the next command on either target and after
// it on the other. What a target renamed stays renamed: a target renamed
// in part is finished or refused by name, never undone; a command that
// succeeds leaves its target whole, old or new.
TEST_F(TwoTargetTest, EveryStepEveryCopyRemovedOrPlantedEveryNextCommand)
{
    const char* stops[] = {"claimed", "copy 1", "copies", "rename 1", "rename 2", "rename 3", "rename 4", "removals"};
    const char* changes[] = {"nothing", "removed", "planted record", "planted by another user"};
    for (int stop = 0; stop < 8; ++stop)
        for (int copy = 1; copy <= 2; ++copy)
            for (const char* change : changes)
                for (int first = 1; first <= 2; ++first) {
                    if (std::string(change) == "planted by another user" && geteuid() != 0)
                        continue;   // giving a file to another user needs root
                    SCOPED_TRACE(std::string("stopped after ") + stops[stop] + ", copy " + std::to_string(copy) + " " +
                                 change + ", target " + std::to_string(first) + " first");
                    DalCommit c = PrepareTwo();
                    DalCommitPlan plan;
                    DalClaimsHeld claims;
                    std::string why;
                    ASSERT_TRUE(DalCommitPlanOf(c, "", nullptr, &plan, &why)) << why;
                    ASSERT_TRUE(DalCommitClaim(&c, &claims, &why)) << why;
                    if (stop > 0) {
                        ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
                        if (stop == 1)
                            unlink(c.Records[1].c_str());   // stopped before the second copy
                    }
                    claims.Forget();   // a killed writer's claims stay
                    if (stop > 2)
                        DalCommitRun(plan, [&](int step) { return step < stop - 1; });
                    std::vector<std::string> renamed;   // the names a rename took
                    for (int k = 0; k + 2 < stop && k < 4; ++k)
                        renamed.push_back(c.Renames[static_cast<size_t>(k)].second);
                    std::map<std::string, std::string> kept;
                    for (const std::string& n : renamed)
                        kept[n] = Get(n);
                    const std::string record = c.Records[static_cast<size_t>(copy - 1)];
                    if (std::string(change) != "nothing")
                        unlink(record.c_str());
                    if (std::string(change) == "planted record")
                        Put(record, std::string(DAL_COMMIT_HEAD) + "\nowner 0\nrecord " + record + "\nend\n");
                    if (std::string(change) == "planted by another user") {
                        Put(record, "somebody else's");
                        ASSERT_EQ(chown(record.c_str(), 65534, 65534), 0);
                    }
                    bool followed = false;
                    for (int target : {first, 3 - first}) {
                        const std::string out = target == 1 ? Path("arc.xf") : T2() + "/arc.xf";
                        DalCommitReport rep = DalCommitRollForward(out);
                        SCOPED_TRACE("target " + std::to_string(target) + ": " + rep.Error);
                        // A target whose own copy is gone stands as its files are: its
                        // state is read from nothing else.
                        const bool own = target != copy || std::string(change) == "nothing";
                        followed = followed || (own && rep.Found && rep.Error.empty() && !rep.Damaged);
                        if (own && rep.Error.empty() && !rep.Damaged)
                            EXPECT_TRUE(Reads(target) == "old" || Reads(target) == "new") << Reads(target);
                        if (!rep.Error.empty() && !rep.Foreign)
                            EXPECT_NE(rep.Error.find(dir_), std::string::npos);
                        EXPECT_FALSE(rep.Undone && !renamed.empty());
                        for (const auto& [name, bytes] : kept)
                            EXPECT_EQ(Get(name), bytes) << name;
                    }
                    // A record of the writer's followed to its end takes its claims with it.
                    if (followed)
                        EXPECT_NE(Get(T2() + "/arc_1.xf"), "") << "the claim of t2/arc_1.xf stays";
                    // Untouched, the commit ends as its copies say: new once both are written.
                    if (std::string(change) == "nothing") {
                        EXPECT_EQ(Reads(1), stop >= 2 ? "new" : "old");
                        EXPECT_EQ(Reads(2), stop >= 2 ? "new" : "old");
                    }
                }
}

// Killed between the record's copies, then the undo of the next open
// killed after each file it removed: the open after that finishes the
// undo (both targets old, nothing of the write left), never refuses the
// record for good.
TEST_F(TwoTargetTest, AnUndoStoppedAnywhereIsFinishedByTheNextOpen)
{
    for (int stop = 1;; ++stop) {
        SCOPED_TRACE("undo stopped after " + std::to_string(stop) + " removals");
        DalCommit c = PrepareTwo();
        DalClaimsHeld claims;
        std::string why, text;
        ASSERT_TRUE(DalCommitClaim(&c, &claims, &why)) << why;
        ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
        claims.Forget();
        unlink(c.Records[1].c_str());   // stopped before the second copy
        DalCommit read;
        bool damaged = false;
        struct stat st {};
        ASSERT_TRUE(DalCommitRead(c.Records[0], &read, &damaged, &text));
        ASSERT_EQ(lstat(c.Records[0].c_str(), &st), 0);
        DalCommitPlan plan;
        ASSERT_TRUE(DalCommitPlanOf(read, text, &st, &plan, &why)) << why;
        bool stopped = false;
        DalCommitReport undo = DalCommitRun(plan, [&](int step) { return !(stopped = step == stop); });
        ASSERT_TRUE(undo.Undone);
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        EXPECT_TRUE(rep.Error.empty() && !rep.Damaged) << rep.Error;
        EXPECT_EQ(rep.Undone, rep.Found);
        EXPECT_EQ(Reads(1), "old");
        EXPECT_EQ(Reads(2), "old");
        for (const auto& [temp, name] : c.Renames)
            EXPECT_EQ(Get(temp), "(none)") << temp;
        EXPECT_EQ(Get(T2() + "/arc_1.xf"), "(none)");   // the claim
        EXPECT_EQ(Get(c.Records[0]), "(none)");
        if (!stopped)
            break;
    }
}

// A writer killed after it claimed free segment names, before its record:
// the next open that finds its lock stale (the writer died) removes its
// claims, the user's empty files at segment names; segments, temporaries,
// other names and other users' files stay. While a writer holds the lock
// they are its own and stay.
TEST_F(CommitTest, AKilledWritersClaimsGoWithItsStaleLock)
{
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "the lock held" : "the lock stale");
        std::system(("rm -rf '" + dir_ + "'/*").c_str());
        Prepare();
        for (const char* n : {"arc_4.xf", "arc_5.xf"})
            Put(Path(n), "");
        const std::vector<std::string> kept = {"arc_1.xf", "arc_4.xf.0123abcd.tmp", "arc_x.xf", "other_4.xf"};
        for (const std::string& n : kept)
            Put(Path(n), Get(Path(n)) == "(none)" ? "" : Get(Path(n)));
        Put(Path("arc.xf.lock"), std::string(DAL_LOCK_TEXT) + "999999\n");
        int fd = open(Path("arc.xf.lock").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        if (held)
            ASSERT_EQ(flock(fd, LOCK_EX), 0);
        const auto before = Snapshot();
        pid_t child = fork();
        if (child == 0)   // another process: the lock's holder is not the caller
            _exit(DalCommitRollForward(Path("arc.xf")).Found ? 1 : 0);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(status, 0);
        close(fd);
        if (held) {
            EXPECT_EQ(Snapshot(), before);
            continue;
        }
        EXPECT_EQ(Get(Path("arc_4.xf")), "(none)");
        EXPECT_EQ(Get(Path("arc_5.xf")), "(none)");
        EXPECT_EQ(Get(Path("arc.xf.lock")), "(none)");
        for (const std::string& n : kept)
            EXPECT_NE(Get(Path(n)), "(none)") << n;
    }
}

// A free name taken after the names were checked, before they are
// claimed (another user's file, a link, a folder): the claim fails naming
// it, the claims made are given back, nothing else changes.
TEST_F(TwoTargetTest, ANameTakenBeforeItsClaimFailsTheWriteNamingIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const char* kinds[] = {"another user's file", "a link", "a folder"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        DalCommit c = PrepareTwo();
        const std::string taken = T2() + "/arc_1.xf";
        if (std::string(kind) == "a link")
            ASSERT_EQ(symlink(Path("arc.xf").c_str(), taken.c_str()), 0);
        else if (std::string(kind) == "a folder")
            ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
        else
            Put(taken, "his");
        ASSERT_EQ(lchown(taken.c_str(), 65534, 65534), 0);
        const auto before = Snapshot();
        DalClaimsHeld claims;
        std::string why;
        EXPECT_FALSE(DalCommitClaim(&c, &claims, &why));
        EXPECT_EQ(why.rfind(taken, 0), 0u) << why;
        EXPECT_NE(why.find("the old file stands"), std::string::npos) << why;
        EXPECT_EQ(Snapshot(), before);
    }
}
