// The allocation-fault injector of the core tests, built into this program
// as well: it replaces the global operator new of the whole executable.
#include "../core/alloc_fault.cpp"
