// Arbitrary bytes through the settings file reader, and arbitrary switch
// banks through the decoder, the labels and the sheet. Built two ways: for
// libFuzzer (./dev fuzz, clang) and, everywhere else, with a driver that
// feeds a fixed series of pseudo-random inputs (run by ./dev test).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "catalogue.h"
#include "filelayout.h"
#include "safepath.h"
#include "settingsfile.h"
#include "sheet.h"
#include "switchbank.h"
#include "tripreset.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_settings: %s\n", what);
    std::abort();
}

const std::string& scratchFile()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/om7-fuzz-XXXXXX";
        if (!::mkdtemp(dir.data()))
            fail("cannot make a scratch folder");
        static std::string file = dir + "/input.om7";
        std::atexit([] {
            ::unlink(file.c_str());
            ::rmdir(file.substr(0, file.rfind('/')).c_str());
        });
        return file;
    }();
    return path;
}

// Labels and sheet of any record: a result or a reported error, never more.
void describe(const Configuration& config, const SwitchBank& bank)
{
    for (int alarm = 0; alarm < 2; ++alarm) {
        try {
            const TripResetLabels labels = tripResetLabelsFor(config, alarm);
            if (labels.over.empty() || labels.under.empty() || labels.unbalance.empty())
                fail("an empty label");
        } catch (const std::runtime_error&) {
        }
    }
    try {
        for (const std::string& line : BuildSheet(bank, config, sheetLabelsFor(config))) {
            if (line.find('\n') != std::string::npos)
                fail("a sheet line holds a line break");
        }
    } catch (const std::runtime_error&) {
    }
}

// Which bytes of the file hold a Boolean, from the catalogue's file offsets.
const std::vector<bool>& booleanBytes()
{
    static const std::vector<bool> flags = [] {
        std::vector<bool> f(kSettingsFileSize);
        for (const Setting& s : settings())
            f[static_cast<std::size_t>(s.fileOffset)] = !s.list;
        return f;
    }();
    return flags;
}

void checkBank(const SwitchBank& bank)
{
    if (bank[0] != 0)
        fail("position 0 carries a setting");
    for (int p = 1; p < 16; ++p) {
        if (bank[static_cast<std::size_t>(p)] > 0xFF)
            fail("a switch above switch 8 is set");
        for (int n = 1; n <= 8; ++n) {
            if (isSettinglessSwitch(p, n) && switchOn(bank, p, n))
                fail("a switch without a setting is ON");
        }
    }
}

void fileInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes as a file, through the reader the program and om7tool use.
    // A fresh file each time: ext4 flushes a file emptied by O_TRUNC on close.
    ::unlink(scratchFile().c_str());
    const int fd = ::open(scratchFile().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || !writeDescriptor(fd, data, size) || !closeDescriptor(fd))
        fail("cannot write the scratch file");
    Configuration config;
    LoadDefaults(config);
    const Configuration before = config;
    if (!readSettingsFile(scratchFile(), config))
        fail("a regular file could not be read");
    Configuration direct = before;
    overlaySettingsFile({data, size}, direct);
    if (!(config == direct))
        fail("the file reader and the layout disagree");

    // Written back, every byte read comes out as read, a Boolean as 0 or 1.
    const SettingsBytes bytes = encodeSettingsFile(config);
    const std::vector<bool>& flags = booleanBytes();
    for (std::size_t i = 0; i < kSettingsFileSize && i < size; ++i) {
        const std::uint8_t expected = flags[i] ? (data[i] != 0) : data[i];
        if (bytes[i] != expected)
            fail("a byte changed between reading and writing");
    }
    Configuration again = before;
    overlaySettingsFile(bytes, again);
    if (!(encodeSettingsFile(again) == bytes))
        fail("writing is not stable");

    const SwitchBank bank = SetSwitches(config);
    checkBank(bank);
    describe(config, bank);
}

void bankInput(const std::uint8_t* data, std::size_t size)
{
    SwitchBank bank{};
    for (std::size_t i = 0; i < 32 && i < size; ++i)
        bank[i / 2] = static_cast<std::uint16_t>(bank[i / 2] | (data[i] << (i % 2 ? 8 : 0)));
    Configuration config;
    LoadDefaults(config);
    ReadSwitches(bank, config);
    const SwitchBank encoded = SetSwitches(config);
    checkBank(encoded);
    // Decoding then encoding gives back every switch that carries a setting.
    for (int p = 1; p < 16; ++p) {
        for (int n = 1; n <= 8; ++n) {
            if (!isSettinglessSwitch(p, n) && switchOn(bank, p, n) != switchOn(encoded, p, n))
                fail("a decoded bank does not encode back to its switches");
        }
    }
    describe(config, encoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the target, so one corpus serves both.
    if (size == 0) {
        fileInput(data, 0);
        return 0;
    }
    if (data[0] & 1)
        bankInput(data + 1, size - 1);
    else
        fileInput(data + 1, size - 1);
    return 0;
}

#ifndef OM7_LIBFUZZER
// A fixed series: every short length, then random lengths around the file's
// 76 bytes and the bank's 32, with bytes biased towards the values that
// matter (0, 1, 0xFF, small indexes).
int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 20000;
    std::mt19937_64 random(0x0e7000);
    std::vector<std::uint8_t> input;
    const auto byte = [&]() -> std::uint8_t {
        switch (random() % 4) {
        case 0:
            return 0;
        case 1:
            return static_cast<std::uint8_t>(random() % 2 ? 1 : 0xFF);
        case 2:
            return static_cast<std::uint8_t>(random() % 16);
        default:
            return static_cast<std::uint8_t>(random());
        }
    };
    for (long i = 0; i < count; ++i) {
        const std::size_t size = i < 200 ? static_cast<std::size_t>(i % 100) : static_cast<std::size_t>(random() % 100);
        input.resize(size);
        for (std::uint8_t& b : input)
            b = byte();
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("fuzz_settings: %ld inputs, no fault\n", count);
    return 0;
}
#endif
