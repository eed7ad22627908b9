// Test helpers: grids from inline text, and the command run as a real process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gridsnip/files/TARCGISFileTools.h>
#include <gridsnip/grid/TGridError.h>
#include <gridsnip/grid/TMap.h>
#include "numbers/TTextKernels.h"

// The 3 x 2 grid used throughout: X edges 2, 2.5, 3, 3.5; Y edges 5, 4.5, 4.
inline const char* const kSmallGrid =
    "ncols 3\nnrows 2\nxllcorner 2\nyllcorner 4\ncellsize 0.5\nNODATA_value -9999\n"
    "1 2 3\n4 5 6\n";

inline std::unique_ptr<TMap> LoadText(const std::string& text) {
    std::istringstream in(text);
    return std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(in));
}

// A random plain number of up to five digits: a point somewhere in half of
// them, a minus sign on a quarter.
template <typename Random>
std::string RandomPlainToken(Random& random) {
    std::string t = std::to_string(random() % 100000);
    if (random() % 2)
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(t.size() - random() % t.size()), '.');
    if (random() % 4 == 0)
        t = "-" + t;
    return t;
}

// The text kernel forms by name, as GRIDSNIP_TEST_KERNELS names them.
struct TKernelFormName {
    gridsnip::detail::TTextKernels::TForm MbrForm;
    const char* MbrName;
    const char* MbrNeeds;  // what the processor must have
};
inline constexpr TKernelFormName kKernelForms[] = {
    {gridsnip::detail::TTextKernels::TForm::kScalar, "scalar", "nothing"},
    {gridsnip::detail::TTextKernels::TForm::kSse2, "sse2", "SSE2 in the build (x86-64)"},
    {gridsnip::detail::TTextKernels::TForm::kSse2Popcnt, "sse2-popcnt", "SSE2 and popcnt"},
    {gridsnip::detail::TTextKernels::TForm::kAvx2, "avx2", "AVX2 and popcnt"},
    {gridsnip::detail::TTextKernels::TForm::kAvx512, "avx512", "AVX-512BW, AVX2 and popcnt"},
    {gridsnip::detail::TTextKernels::TForm::kNeon, "neon", "NEON in the build (aarch64)"}};

// The form the whole run uses outside ForEachKernelForm: the one named by the
// environment variable GRIDSNIP_TEST_KERNELS (CI runs the suite once with
// each form), else the best one. An unknown name ends the run; a form this
// build or this processor lacks skips every test for the reason
// "kernel-form-missing" (TestSupport.cpp puts the form in use before any test).
gridsnip::detail::TTextKernels::TForm RunKernelForm();
// Whether GRIDSNIP_TEST_KERNELS names the run's form.
bool RunKernelFormNamed();

// Skips. A test that cannot show anything where it runs skips with a reason:
// a key and a sentence, GRIDSNIP_SKIP("not-root", "needs root, to ..."). The
// environment variable GRIDSNIP_ALLOWED_SKIPS, where it is set (the CMake
// presets set it for each build CI runs), lists the keys that run allows,
// separated by commas (empty: none); a skip for any other key then fails the
// test, so that a run never passes by leaving out what it should have shown.
// Where the variable is not set, every skip is a skip.
bool SkipAllowed(const char* key);
// The failure that stands for a skip the run does not allow.
std::string SkipRefused(const char* key, const std::string& why);
#define GRIDSNIP_SKIP(key, why)                                   \
    do {                                                          \
        const std::string gridsnip_why = (why);                   \
        if (SkipAllowed(key)) {                                   \
            GTEST_SKIP() << "[" << (key) << "] " << gridsnip_why; \
        }                                                         \
        FAIL() << SkipRefused(key, gridsnip_why);                 \
    } while (false)

// Runs body(form) once with each text kernel form that this build and this
// processor have in use, the form named in failures, and then the run's form
// again. A form that cannot run here is named on standard output with what it
// needs, so that a log shows which forms a run left out. A run whose form
// GRIDSNIP_TEST_KERNELS names takes that form alone: the run without it
// takes them all.
template <typename Body>
void ForEachKernelForm(Body body) {
    using gridsnip::detail::TTextKernels;
    for (const TKernelFormName& form : kKernelForms) {
        if (RunKernelFormNamed() && form.MbrForm != RunKernelForm()) {
            continue;
        }
        if (TTextKernels::Use(form.MbrForm)) {
            SCOPED_TRACE(std::string(form.MbrName) + " kernels");
            body(form.MbrForm);
        } else {
            std::printf("[ note     ] %s kernels not run: this build or processor lacks %s\n",
                        form.MbrName, form.MbrNeeds);
        }
    }
    TTextKernels::Use(RunKernelForm());
}

using Rows = std::vector<std::vector<double>>;
using MapPtr = std::unique_ptr<TMap>;
inline const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes over a map an operation returned.
inline MapPtr Own(TMap* map) {
    return MapPtr(map);
}

// A grid with its lower-left corner at (0, 0), rows given north first.
inline std::unique_ptr<TMap> Grid(double cellsize, const std::vector<std::vector<double>>& rows,
                                  double noData = -9999) {
    std::ostringstream text;
    text.precision(17);
    text << "ncols " << rows[0].size() << " nrows " << rows.size()
         << " xllcorner 0 yllcorner 0 cellsize " << cellsize << " NODATA_value " << noData;
    for (const auto& row : rows) {
        for (double v : row)
            text << ' ' << v;
    }
    return LoadText(text.str());
}

inline std::string WriteText(const TMap* map, std::streamsize precision = 6) {
    std::ostringstream out;
    out.precision(precision);
    TARCGISFileTools::WriteARCGISFile(map, out);
    return out.str();
}

// The message a call raises, or "" when it raises none.
template <typename Call>
std::string MessageOf(Call&& call) {
    try {
        call();
    } catch (const TGridError& error) {
        return error.what();
    }
    return "";
}

inline std::vector<std::vector<double>> Values(const TMap* map) {
    return map->MbrVecValues;
}

struct ProcessResult {
    std::string MbrOut;
    std::string MbrErr;
    int MbrStatus = -1;  // exit status, or 128 + signal
};

struct ProcessOptions {
    std::string MbrStrStdoutPath;                // standard output to this file instead of a pipe
    bool MbrBoolCloseStdout = false;             // standard output a pipe nobody reads
    long MbrLngMemoryLimit = 0;                  // address-space limit in bytes, 0 for none
    int MbrIntCpuSeconds = 60;                   // CPU time limit
    std::vector<std::string> MbrVecEnvironment;  // NAME=VALUE set in the child
    bool MbrBoolIgnoreSigpipe = false;           // SIGPIPE ignored in the child (else its default)
    bool MbrBoolNonBlockingStdin = false;        // standard input a non-blocking pipe
    std::size_t MbrSizePauseAt = 0;              // input stops this far for a while (0: never)
    bool MbrBoolAsNobody = false;                // run as user and group 65534 (when root)
    std::string MbrStrStdinPath;                 // standard input from this file instead of a pipe
    std::vector<int> MbrVecClosed;               // descriptors 0, 1 or 2 closed in the child
    long MbrLngFileSizeLimit = 0;                // file-size limit in bytes, 0 for none
    std::vector<int> MbrVecIgnored;              // signals ignored in the child
    int MbrIntStdoutFlags = 0;  // open flags of MbrStrStdoutPath (0: write, create, truncate)
    std::vector<std::pair<int, std::string>> MbrVecInherited;  // files open read-only at these fds
    long MbrLngStackLimit = 0;         // stack limit in bytes (ulimit -s), -1 unlimited, 0 as is
    bool MbrBoolOneProcessor = false;  // run on the first processor allowed alone (taskset -c)
};

// Whether `program` runs under the build's emulator (a program built here for
// another processor).
bool Emulated(const std::string& program);

// The words that start `program`: in a build for another processor, the
// command built here runs under the build's emulator (qemu-user), named first.
// `environment` (NAME=VALUE) is then handed to the command alone (qemu's -E),
// not to the emulator, whose own loader would take an LD_PRELOAD; elsewhere
// the caller sets it.
std::vector<std::string> CommandWords(const std::string& program,
                                      const std::vector<std::string>& environment = {});

// Why an address-space limit (ProcessOptions::MbrLngMemoryLimit) cannot reach
// the command in this build, or nullptr where it does: the sanitizers reserve
// more address space than any limit, and qemu-user ignores the guest's limit.
// A test that needs one skips for the reason "no-address-limits".
const char* AddressLimitsIgnored();

// Runs `program` with `arguments`, feeding `input` on standard input. With
// `stdoutPath` set, standard output goes to that file instead of a pipe. On
// Windows only the input, the output path and the environment of the options
// apply (TestSupportWindows.cpp); the status is the exit code.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::string& stdoutPath = "");
ProcessResult RunProcessWith(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& input, const ProcessOptions& options);

// A fresh empty folder, removed with its files at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return MbrPath + "/" + name; }

  private:
    std::string MbrPath;
};

// Files named in UTF-8 (on Windows too).
std::filesystem::path PathOf(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);
