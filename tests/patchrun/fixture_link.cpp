// The end-to-end fixture of the installer's tests, built into this program
// as well.
#include "../patch/patch_fixture.cpp"
