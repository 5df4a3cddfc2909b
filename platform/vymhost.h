// vymhost.h - what a host program (vym, the tests, the benchmarks) uses to
// start the environment and its components. Exported by libvym.so.
#pragma once

#include "../common/kqtvec.h"

extern "C" {

// Starts the environment for the calling thread: creates `home` when it is
// missing (null: $VYM_HOME, else ./vym-home), reads its registry.ini and
// registers the calling thread. 0, or a code with the reason in VymLastError().
int16_t VymEnvStart(const char* home);
// Stops every started component in reverse order, unloads every library and
// releases the calling thread's descriptor.
void VymEnvStop(void);
int VymEnvStarted(void);
const char* VymHome(void);
const char* VymLibDir(void);
const char* VymLastError(void);

// Loads the library named by an 8-character component name, binds it, calls
// its ProcessInit and its ThreadAct on the calling thread.
int16_t VymCompStart(int16_t comp, const char* name);
// ThreadTerm on the calling thread, ProcessTerm, unbinding and unloading.
int16_t VymCompStop(int16_t comp);
// The vector of component `comp` (owned by the environment).
void* VymCompVector(int16_t comp);
// The environment's pointer cells of table A, as handed to the binding export.
void*** VymTableA(void);

// The library file that an 8-character component name maps to.
int16_t VymMapLibName(const char* name, char* out, uint32_t size);

// Trace masks per component (bit 0 entry, bit 1 exit, bit n-1 level n).
void VymSetTraceMask(int16_t comp, uint32_t mask);
uint32_t VymGetTraceMask(int16_t comp);
// Option word per component, as EnvGetCompEopt answers it.
void VymSetCompEopt(int16_t comp, uint32_t word);

// Walks the configuration read from registry.ini.
typedef void (*VymConfigVisit)(void* ctx, const char* section, const char* name, const char* value);
void VymConfigWalk(VymConfigVisit visit, void* ctx);
// Sets a configuration value for this run (not written to registry.ini),
// for example [XFMALIASES] FILEALIAS = ALIAS for an apply into another alias.
void VymConfigSet(const char* section, const char* name, const char* value);

}  // extern "C"
