// The installer's terminate handler. std::terminate is reached only when an
// exception leaves a noexcept function or a destructor during unwinding;
// wWinMain catches everything else. The C++ runtime's default handler writes
// the demangled type of the exception to stderr, which a GUI program does not
// have, and brings the whole demangler into the executable. This definition
// takes its place when the program is linked: the program ends through
// abort() as before, only without the text.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx
