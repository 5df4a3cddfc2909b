// rsmsim.h - the tests' hold on the removable storage simulator of the
// platform (vymrsm.h): folders that stand for CD, jukebox and removable
// targets, names of another system's shares mapped onto folders, its
// counters. Removing it leaves the service absent again, as it is by
// default.
#pragma once

#include "rsmvec.h"
#include "vymhost.h"
#include "vymrsm.h"

#include <string>
#include <utility>
#include <vector>

struct RsmSim {
    // A CD drive: readable only, unless its file system is UDF.
    void Cd(const std::string& folder, const char* fsName = "CDFS") { Add(folder, '4', fsName); }
    // A CD the service writes.
    void WritableCd(const std::string& folder, int64_t freeBytes = -1) { Add(folder, '5', "", freeBytes); }
    void Jukebox(const std::string& folder) { Add(folder, 'B'); }
    void Removable(const std::string& folder, int64_t freeBytes = -1) { Add(folder, '3', "", freeBytes); }
    void Tape(const std::string& folder) { Add(folder, '8'); }
    void Add(const std::string& folder, char deviceType, const char* fsName = "", int64_t freeBytes = -1)
    {
        folders_.push_back({folder, deviceType, fsName, freeBytes});
        VymRsmAddFolder(folder.c_str(), deviceType, fsName, freeBytes);
    }
    void MapName(const std::string& foreign, const std::string& local)
    {
        names_.push_back({foreign, local});
        VymRsmMapName(foreign.c_str(), local.c_str());
    }
    static VymRsmCounters Counters()
    {
        VymRsmCounters c{};
        VymRsmGetCounters(&c);
        return c;
    }
    static std::vector<std::string> Log()
    {
        std::vector<std::string> out;
        char line[600];
        for (int32_t i = 0; i < VymRsmLogCount(); ++i)
            if (VymRsmLogLine(i, line, sizeof line) == 0)
                out.emplace_back(line);
        return out;
    }
    // The folders are installed as they are added; after a Remove this
    // installs them again.
    void Install()
    {
        VymRsmReset();
        for (const Folder& f : folders_)
            VymRsmAddFolder(f.Path.c_str(), f.DeviceType, f.FSName.c_str(), f.Free);
        for (const auto& n : names_)
            VymRsmMapName(n.first.c_str(), n.second.c_str());
    }
    static void Remove() { VymRsmReset(); }

private:
    struct Folder {
        std::string Path;
        char DeviceType;
        std::string FSName;
        int64_t Free;
    };
    std::vector<Folder> folders_;
    std::vector<std::pair<std::string, std::string>> names_;
};
