// The allocation-fault injector and heap guard of the core tests, built into
// this program as well: it replaces the global operator new and delete of
// the whole executable.
#include "../core/alloc_fault.cpp"
