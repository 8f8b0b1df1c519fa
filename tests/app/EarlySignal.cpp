// Preloaded into a program by tst_early_signals: while the libraries
// initialise, before main, the program sends itself the signal numbered by
// KV3_TEST_EARLY_SIGNAL. That is the moment a TERM from an impatient parent
// lands in a program that has only just been started.
#include <csignal>
#include <cstdlib>

namespace {

[[gnu::constructor]] void SignalWhileLibrariesStart()
{
    if (const char* number = std::getenv("KV3_TEST_EARLY_SIGNAL"))
        std::raise(std::atoi(number));
}

} // namespace
