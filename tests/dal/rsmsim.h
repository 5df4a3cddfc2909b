// rsmsim.h - a small removable storage management for tests: folders that
// stand for CD, jukebox and tape targets, and names of another system's
// shares mapped onto folders. A test installs it as the vector of component
// 22; removing it leaves the service absent again, as it is by default.
#pragma once

#include "rsmvec.h"
#include "vymhost.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct RsmSim {
    struct Folder {
        std::string Path;
        char DeviceType;
        std::string FSName;
    };
    static RsmSim* Current;

    std::vector<Folder> Folders;
    std::vector<std::pair<std::string, std::string>> Names;
    // The volume facts are asked by the first character of a path only: they
    // are those of the device classified last.
    const Folder* LastClassified = nullptr;
    int ClassCalls = 0;
    int VolumeCalls = 0;
    int MapCalls = 0;
    void* LastArg = nullptr;
    RSM_ErrorRec LastError{};

    // A CD drive: readable only, unless its file system is UDF.
    void Cd(const std::string& folder, const char* fsName = "CDFS") { Add(folder, '4', fsName); }
    void Jukebox(const std::string& folder) { Add(folder, 'B'); }
    void Tape(const std::string& folder) { Add(folder, '8'); }
    void Add(const std::string& folder, char deviceType, const char* fsName = "")
    {
        Folders.push_back({folder, deviceType, fsName});
    }
    void MapName(const std::string& foreign, const std::string& local) { Names.emplace_back(foreign, local); }

    // The folder that holds `path` (the folder itself or below it).
    const Folder* Find(const char* path) const
    {
        std::string p = path ? path : "";
        for (const Folder& f : Folders)
            if (p.compare(0, f.Path.size(), f.Path) == 0 && (p.size() == f.Path.size() || p[f.Path.size()] == '/'))
                return &f;
        return nullptr;
    }

    static int16_t IsActive() { return 0; }
    // Paths outside the folders are not this service's business.
    static int16_t DeviceClass(const char* path, RSM_DeviceRec* rec, void* pArg, int32_t)
    {
        ++Current->ClassCalls;
        Current->LastArg = pArg;
        const Folder* f = Current->Find(path);
        if (!f)
            return 1;
        Current->LastClassified = f;
        rec->DeviceType = f->DeviceType;
        return 0;
    }
    static int16_t VolumeInfo(char, RSM_VolumeRec* rec, void*, int32_t)
    {
        ++Current->VolumeCalls;
        if (!Current->LastClassified)
            return 1;
        std::snprintf(rec->FSName, sizeof rec->FSName, "%s", Current->LastClassified->FSName.c_str());
        return 0;
    }
    // A jukebox folder is the device part of the paths below it: their first
    // level is the volume.
    static int16_t SplitPath(const char* path, int32_t* length, char*)
    {
        const Folder* f = Current->Find(path);
        *length = f && f->DeviceType == 'B' ? static_cast<int32_t>(f->Path.size() + 1) : 0;
        return 0;
    }
    static int16_t MapNameFn(const char* name, int32_t, char* out)
    {
        ++Current->MapCalls;
        out[0] = '\0';
        for (const auto& [foreign, local] : Current->Names)
            if (foreign == name)
                std::snprintf(out, RSM_NAME_MAX, "%s", local.c_str());
        return 0;
    }
    static int16_t GetLastError(RSM_ErrorRec** out)
    {
        *out = &Current->LastError;
        return 0;
    }
    static int16_t ClearError() { return 0; }

    void Install()
    {
        Current = this;
        auto* v = static_cast<RSM_PubFunc*>(VymCompVector(KQT_COMP_RSM));
        v->RSM_IS_ACTIVE = IsActive;
        v->RSM_GET_DEVICE_CLASS = DeviceClass;
        v->RSM_GET_VOLUME_INFO = VolumeInfo;
        v->RSM_SPLIT_PATH = SplitPath;
        v->RSM_MAP_NAME = MapNameFn;
        v->RSM_GET_LAST_ERROR = GetLastError;
        v->RSM_CLEAR_ERROR = ClearError;
    }
    static void Remove()
    {
        if (auto* v = static_cast<RSM_PubFunc*>(VymCompVector(KQT_COMP_RSM))) {
            FRM_FootPrint header = v->Header;
            *v = RSM_PubFunc{};
            v->Header = header;
        }
        Current = nullptr;
    }
};
inline RsmSim* RsmSim::Current = nullptr;
