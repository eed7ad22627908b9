// floor: the least a crop of a grid file can cost: read it the way the engine does, look at each
// byte once.
//
//   floor [--mmap] FILE
//
// The file is split into one part per processor this process may use (as
// phase 1 splits a body), and each part is read by its own thread with pread
// into a buffer of 1 MiB (the engine's block), or, with --mmap, looked at in a
// shared mapping of the whole file. Every byte is classified once by the
// widest byte-class kernel the processor has (64 bytes a step with
// AVX-512BW, 32 with AVX2, else 16 with SSE2), counting the white space;
// nothing else is done. The count is printed, so that no work can be left
// out; bench/run.sh times the process and reports each crop as a multiple of
// this time.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/TInput.h"
#include "files/TProcessors.h"

namespace {

using TCount = std::uint64_t (*)(const char*, std::size_t);

// White space is blank or 9 .. 13 (tab .. CR): b - 9 at most 4, unsigned.
[[gnu::target("avx512bw,popcnt")]] std::uint64_t CountAvx512(const char* p, std::size_t n) {
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i b = _mm512_loadu_si512(p + i);
        const __mmask64 space =
            _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(' ')) |
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(b, _mm512_set1_epi8(9)), _mm512_set1_epi8(4));
        count += static_cast<std::uint64_t>(__builtin_popcountll(space));
    }
    for (; i < n; ++i) {
        count += p[i] == ' ' || static_cast<unsigned char>(p[i] - 9) <= 4 ? 1 : 0;
    }
    return count;
}

[[gnu::target("avx2,popcnt")]] std::uint64_t CountAvx2(const char* p, std::size_t n) {
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i control = _mm256_sub_epi8(b, _mm256_set1_epi8(9));
        const __m256i space = _mm256_or_si256(
            _mm256_cmpeq_epi8(b, _mm256_set1_epi8(' ')),
            _mm256_cmpeq_epi8(_mm256_max_epu8(control, _mm256_set1_epi8(4)), _mm256_set1_epi8(4)));
        count += static_cast<std::uint64_t>(
            __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(space))));
    }
    for (; i < n; ++i) {
        count += p[i] == ' ' || static_cast<unsigned char>(p[i] - 9) <= 4 ? 1 : 0;
    }
    return count;
}

std::uint64_t CountSse2(const char* p, std::size_t n) {
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i control = _mm_sub_epi8(b, _mm_set1_epi8(9));
        const __m128i space =
            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                         _mm_cmpeq_epi8(_mm_max_epu8(control, _mm_set1_epi8(4)), _mm_set1_epi8(4)));
        count += static_cast<std::uint64_t>(
            std::popcount(static_cast<unsigned>(_mm_movemask_epi8(space))));
    }
    for (; i < n; ++i) {
        count += p[i] == ' ' || static_cast<unsigned char>(p[i] - 9) <= 4 ? 1 : 0;
    }
    return count;
}

TCount Widest(const char*& name) {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw")) {
        name = "AVX-512BW";
        return CountAvx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        name = "AVX2";
        return CountAvx2;
    }
    name = "SSE2";
    return CountSse2;
}

[[noreturn]] void Fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const bool mapped = argc == 3 && std::strcmp(argv[1], "--mmap") == 0;
    if (argc != 2 && !mapped) {
        std::fprintf(stderr, "usage: floor [--mmap] FILE\n");
        return 2;
    }
    const char* name = argv[argc - 1];
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        Fail(name);
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const unsigned threads = gridsnip::detail::TProcessors::Count();
    const char* kernel;
    const TCount count = Widest(kernel);
    const char* map = nullptr;
    if (mapped && size > 0) {
        void* at = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (at == MAP_FAILED) {
            Fail("mmap");
        }
        map = static_cast<const char*>(at);
    }
    std::vector<std::uint64_t> spaces(threads, 0);
    const auto part = [&](unsigned k) {
        const std::uint64_t from = size / threads * k;
        const std::uint64_t to = k + 1 == threads ? size : size / threads * (k + 1);
        if (map != nullptr) {
            spaces[k] = count(map + from, static_cast<std::size_t>(to - from));
            return;
        }
        const std::unique_ptr<char[]> buffer(new char[gridsnip::detail::TInput::kBlock]);
        for (std::uint64_t at = from; at < to;) {
            const auto want = static_cast<std::size_t>(
                std::min<std::uint64_t>(gridsnip::detail::TInput::kBlock, to - at));
            const ssize_t n = pread(fd, buffer.get(), want, static_cast<off_t>(at));
            if (n <= 0) {
                Fail("pread");
            }
            spaces[k] += count(buffer.get(), static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
        }
    };
    {
        std::vector<std::jthread> workers;
        for (unsigned k = 1; k < threads; ++k) {
            workers.emplace_back(part, k);
        }
        part(0);
    }
    std::uint64_t total = 0;
    for (std::uint64_t s : spaces) {
        total += s;
    }
    std::printf("%llu white-space bytes of %llu, %u threads, %s, %s\n",
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(size),
                threads, mapped ? "mmap" : "pread 1 MiB", kernel);
    return 0;
}
