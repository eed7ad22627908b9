// Micro-benchmarks of the hot paths: token checks, number parsing and formatting, lookups.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gridsnip/files/TARCGISFileTools.h>
#include <gridsnip/grid/TAxis.h>
#include <gridsnip/grid/TMap.h>
#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

using namespace gridsnip::detail;

namespace {

// A body of `count` values of up to six significant digits, as grids carry them.
std::string Body(std::size_t count) {
    std::mt19937 random(1);
    std::string body;
    for (std::size_t i = 0; i < count; ++i) {
        body += std::to_string(random() % 10000) + "." + std::to_string(random() % 100);
        body += (i % 1000 == 999) ? '\n' : ' ';
    }
    return body;
}

// A 1000 x 1000 grid with that body, as a stream.
std::string Grid() {
    return "ncols 1000\nnrows 1000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n" +
           Body(1'000'000);
}

// The stream walk's check alone: a window of one cell checks every other value.
void CheckTokens(benchmark::State& state) {
    const std::string grid = Grid();
    TPoint corner(0.5, 999.5);
    for (auto _ : state) {
        std::istringstream in(grid);
        delete TARCGISFileTools::LoadARCGISWindow(in, &corner, &corner);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grid.size()));
}
BENCHMARK(CheckTokens)->Unit(benchmark::kMillisecond);

// Phase 1's check, SkipPlain, in each kernel form (the argument: 0 scalar,
// 1 SSE2, 2 SSE2 with popcnt, 3 AVX2, 4 AVX-512BW); a form the processor
// lacks is skipped.
void SkipPlainForm(benchmark::State& state) {
    const auto form = static_cast<TTextKernels::TForm>(state.range(0));
    if (!TTextKernels::Use(form)) {
        state.SkipWithError("this processor lacks the form");
        return;
    }
    const std::string body = Body(1'000'000);
    for (auto _ : state) {
        std::int64_t count = 1'000'000;
        benchmark::DoNotOptimize(
            TTextKernels::SkipPlain(body.data(), body.data() + body.size(), count));
        benchmark::DoNotOptimize(count);
    }
    TTextKernels::Use(TTextKernels::Best());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(SkipPlainForm)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void ParseNumbers(benchmark::State& state) {
    const std::string grid = Grid();
    for (auto _ : state) {
        std::istringstream in(grid);
        delete TARCGISFileTools::LoadARCGISFile(in);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grid.size()));
}
BENCHMARK(ParseNumbers)->Unit(benchmark::kMillisecond);

// The reader's parse alone (the fast path, else the full rule), on tokens
// already found: grid values as above (0), decimals of 8 to 16 significant
// digits (1), and decimals of up to 15 digits with an exponent within 22, as
// scientific text writes them (2). Reports tokens per second.
void ParsePlainTokens(benchmark::State& state) {
    std::mt19937_64 random(4);
    std::string text;
    for (int i = 0; i < 100'000; ++i) {
        if (state.range(0) == 0) {
            text += std::to_string(random() % 10000) + "." + std::to_string(random() % 100);
        } else if (state.range(0) == 2) {
            // Appended piece by piece (GCC 12 warns wrongly of an overlap in a
            // chain of temporaries).
            text += std::to_string(random() % 9 + 1);
            text += '.';
            text += std::to_string(random() % 100000);
            text += 'e';
            text += std::to_string(static_cast<int>(random() % 31) - 15);
        } else {
            const int digits = 8 + static_cast<int>(random() % 9);
            std::string token = std::to_string(random() % 9 + 1);
            while (static_cast<int>(token.size()) < digits)
                token += static_cast<char>('0' + random() % 10);
            token.insert(token.begin() + 1 + static_cast<std::ptrdiff_t>(random() % 5), '.');
            text += (random() % 2 ? "-" : "") + token;
        }
        text += ' ';
    }
    std::vector<std::pair<const char*, const char*>> tokens;
    for (const char* p = text.data(); p != text.data() + text.size();) {
        const char* last = p;
        while (*last != ' ')
            ++last;
        tokens.emplace_back(p, last);
        p = last + 1;
    }
    for (auto _ : state) {
        double sum = 0;
        for (const auto& [first, last] : tokens) {
            double value = 0;
            if (!TNumberText::ParsePlainFast(first, last, value)) {
                TNumberText::ParseDouble(first, last, value);
            }
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens.size()));
}
BENCHMARK(ParsePlainTokens)->Arg(0)->Arg(1)->Arg(2);

void FormatNumbers(benchmark::State& state) {
    std::mt19937 random(2);
    std::vector<double> values;
    for (int i = 0; i < 100'000; ++i)
        values.push_back(static_cast<double>(random() % 1000000) / 100);
    std::vector<char> text(values.size() * 40);
    const int precision = static_cast<int>(state.range(0));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        char* end = text.data();
        for (double v : values)
            end = TNumberText::FormatDouble(end, v, precision);
        bytes += end - text.data();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(FormatNumbers)->Arg(6)->Arg(15)->Arg(17)->Unit(benchmark::kMillisecond);

void AxisLookups(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    TAxis axis(1.0);
    for (int i = 0; i <= n; ++i)
        axis.AddPoint(i, 0);
    std::mt19937 random(3);
    double v = 0;
    for (auto _ : state) {
        v = static_cast<double>(random() % static_cast<unsigned>(n));
        benchmark::DoNotOptimize(axis.GetIndex(v + 0.5, 'X'));
    }
}
BENCHMARK(AxisLookups)->Arg(100)->Arg(10000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
