// The end-to-end fixtures of the installer's and the procedure's tests,
// built into this program as well.
#include "../patch/patch_fixture.cpp"
#include "../patchrun/procedure_fixture.cpp"
#include "../patchrun/restart_bench.cpp"
