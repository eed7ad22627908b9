// Test helpers: the command's words, and temporary files (the process itself
// in TestSupportPosix.cpp or TestSupportWindows.cpp).
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

using gridsnip::detail::TTextKernels;

namespace {

// The form GRIDSNIP_TEST_KERNELS names, or nullptr for the best one. An
// unknown name ends the run.
const TKernelFormName* NamedKernelForm() {
    // The variable is read again on each call, so RunKernelForm's cached choice and this can
    // differ if the environment changes mid-run; unset and empty both mean no named form.
    const char* name = std::getenv("GRIDSNIP_TEST_KERNELS");
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    // Names must match exactly, case included, one of the kKernelForms entries.
    for (const TKernelFormName& known : kKernelForms) {
        if (std::strcmp(name, known.MbrName) == 0) {
            return &known;
        }
    }
    // Exiting with status 2 ends the whole test binary, so a mistyped name never quietly runs with
    // the best form instead.
    std::fprintf(stderr,
                 "GRIDSNIP_TEST_KERNELS=%s names no kernel form (scalar, sse2, sse2-popcnt, "
                 "avx2, avx512, neon)\n",
                 name);
    std::exit(2);
}

// The run's kernel form, put in use before the first test (not at static
// initialisation, whose order against the library's own choice is not fixed).
// A named form this build or processor lacks skips the whole run.
class TKernelFormEnvironment : public ::testing::Environment {
  public:
    // Runs once, when the tests start and before the first test. A skip or failure here returns
    // from SetUp before Use, and a skip in a global environment skips every test.
    void SetUp() override {
        const TKernelFormName* named = NamedKernelForm();
        if (named != nullptr && !TTextKernels::Has(named->MbrForm)) {
            GRIDSNIP_SKIP("kernel-form-missing",
                          std::string("GRIDSNIP_TEST_KERNELS=") + named->MbrName +
                              ": this build or processor lacks " + named->MbrNeeds);
        }
        // RunKernelForm has fallen back to Best when the named form is missing, but that case has
        // already returned above.
        TTextKernels::Use(RunKernelForm());
    }
};
// Registration happens at static initialisation; googletest keeps the environment and calls SetUp
// only once the tests begin.
[[maybe_unused]] ::testing::Environment* const kKernelFormEnvironment =
    ::testing::AddGlobalTestEnvironment(new TKernelFormEnvironment);

// The keys GRIDSNIP_ALLOWED_SKIPS lists, or nullptr where it is not set.
const char* AllowedSkips() {
    return std::getenv("GRIDSNIP_ALLOWED_SKIPS");
}

}  // namespace

TTextKernels::TForm RunKernelForm() {
    // Computed once, on the first call, and kept for the run. A named form that is missing here
    // falls back to Best, so callers that restore this form always get one that runs.
    static const TTextKernels::TForm form = [] {
        const TKernelFormName* named = NamedKernelForm();
        return named != nullptr && TTextKernels::Has(named->MbrForm) ? named->MbrForm
                                                                     : TTextKernels::Best();
    }();
    return form;
}

// True even when the named form is missing on this machine.
bool RunKernelFormNamed() {
    return NamedKernelForm() != nullptr;
}

bool SkipAllowed(const char* key) {
    const char* allowed = AllowedSkips();
    // Unset means every key is allowed.
    if (allowed == nullptr) {
        return true;
    }
    // Splits on commas with no trimming: "a,b" allows "a" and "b", but "a, b" allows "a" and " b".
    // Set but empty yields no items, so every key is refused.
    std::istringstream list(allowed);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item == key) {
            return true;
        }
    }
    return false;
}

std::string SkipRefused(const char* key, const std::string& why) {
    // Reached only after SkipAllowed returned false, which needs the variable set, so
    // AllowedSkips() is not null here.
    return std::string("this test skips for a reason the run does not allow: [") + key + "] " +
           why + " (GRIDSNIP_ALLOWED_SKIPS=" + AllowedSkips() + ")";
}

bool Emulated(const std::string& program) {
#ifdef GRIDSNIP_EMULATOR
    // An exact string comparison with the command built here; any other program runs natively.
    return program == GRIDSNIP_EXE;
#else
    (void)program;
    return false;
#endif
}

std::vector<std::string> CommandWords(const std::string& program,
                                      const std::vector<std::string>& environment) {
    std::vector<std::string> words;
#ifdef GRIDSNIP_EMULATOR
    if (Emulated(program)) {
        // The emulator's words come first, then one "-E NAME=VALUE" pair per variable, then the
        // program. For example {"A=1"} gives emulator words, "-E", "A=1", program.
        words = GRIDSNIP_EMULATOR;
        for (const std::string& variable : environment) {
            words.insert(words.end(), {"-E", variable});
        }
    }
#else
    (void)environment;
#endif
    words.push_back(program);
    return words;
}

const char* AddressLimitsIgnored() {
#if defined(__SANITIZE_ADDRESS__)
    return "address-space limits do not apply under the sanitizers";
#elif defined(GRIDSNIP_EMULATOR)
    return "address-space limits do not apply under the emulator (qemu-user ignores RLIMIT_AS)";
#else
    return nullptr;
#endif
}

TempDir::TempDir() {
    std::random_device random;
    // Up to 100 random names are tried; create_directory reports false for a name that already
    // exists, so a clash just tries another.
    for (int attempt = 0; attempt < 100 && MbrPath.empty(); ++attempt) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("gridsnip-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(path, error)) {
            // The generic form uses forward slashes, matching the "/" that Path joins with; the
            // UTF-8 bytes are copied unchanged into the std::string.
            const std::u8string name = path.generic_u8string();
            MbrPath.assign(name.begin(), name.end());
        }
    }
    if (MbrPath.empty()) {
        // A non-fatal failure: the test goes on, with an empty path.
        ADD_FAILURE() << "no temporary folder could be made";
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(PathOf(MbrPath), ignored);
}

std::filesystem::path PathOf(const std::string& name) {
    // The bytes are taken as UTF-8, so a name is not read in the local code page on Windows.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps line endings as they are; a file that cannot be opened reads as "".
    std::ifstream file(PathOf(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
    // Truncates any existing content; if the file cannot be opened, nothing is written and no
    // error is reported.
    std::ofstream file(PathOf(path), std::ios::binary | std::ios::trunc);
    file << content;
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(PathOf(path));
}
