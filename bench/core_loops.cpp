// The switch encoding and decoding in a loop, built twice: natively
// (bench_core_loops) and as WebAssembly by web/CMakeLists.txt, with the
// module's own flags. bench/web-core.mjs runs both in turn and compares.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "busyconfig.h"
#include "switchbank.h"

namespace {

// Sixteen records, so that the encoder cannot be folded to one answer.
struct Records {
    Configuration configs[16];
    SwitchBank banks[16];
    Records()
    {
        for (int i = 0; i < 16; ++i) {
            Configuration& c = configs[i];
            c = busySettings();
            c.CTIndex = static_cast<std::int16_t>(31 * i + 7);
            c.PTIndex = static_cast<std::int16_t>(17 * i);
            c.LSShedIndex = static_cast<std::int16_t>(i * 3);
            c.Hz50 = static_cast<std::uint8_t>(i & 1);
            c.Alarm2.UnderIndex = static_cast<std::int16_t>(i & 7);
            banks[i] = SetSwitches(c);
        }
    }
};

const Records& records()
{
    static const Records all;
    return all;
}

volatile unsigned sink;

double nanosecondsSince(std::chrono::steady_clock::time_point start, int rounds)
{
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / rounds;
}

} // namespace

// Nanoseconds per SetSwitches over `rounds` calls.
extern "C" double om7EncodeLoop(int rounds)
{
    const Records& r = records();
    unsigned sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        sum += SetSwitches(r.configs[i & 15])[static_cast<std::size_t>(1 + (i & 7))];
    const double ns = nanosecondsSince(start, rounds);
    sink = sum;
    return ns;
}

// Nanoseconds per ReadSwitches over `rounds` calls.
extern "C" double om7DecodeLoop(int rounds)
{
    const Records& r = records();
    Configuration c = busySettings();
    unsigned sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        ReadSwitches(r.banks[i & 15], c);
        sum += static_cast<unsigned>(c.CTIndex);
    }
    const double ns = nanosecondsSince(start, rounds);
    sink = sum;
    return ns;
}

#ifndef __EMSCRIPTEN__
// bench_core_loops encode|decode ROUNDS: prints nanoseconds per call.
int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "decode") != 0)) {
        std::fprintf(stderr, "usage: %s encode|decode ROUNDS\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[2]);
    const double ns = std::strcmp(argv[1], "encode") == 0 ? om7EncodeLoop(rounds) : om7DecodeLoop(rounds);
    std::printf("%.3f\n", ns);
    return 0;
}
#endif
