// Throughput of the JPEG primitives on the baseline code line and, where one exists, on the
// newer lines (the code-line index is the benchmark's argument).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/CodeLine.h"
#include "imaging/ColorConversion.h"
#include "imaging/InverseDct.h"
#include "imaging/PlanePrimitives.h"

namespace {

using namespace Quillmark::Imaging;

// The generator starts from the same fixed seed on each call, so runs are repeatable and two calls
// with the same count return identical bytes.
std::vector<std::uint8_t> RandomBytes(std::size_t count)
{
    std::mt19937 random(1);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

void YCbCrToBgrFrame(benchmark::State& state)
{
    // The code line is chosen through a process-wide index, so it must be set before the timed
    // loop calls the conversion.
    CpuDispatchIndex.store(static_cast<std::int32_t>(state.range(0)));
    const int width = 1280;
    const int height = 720;
    const std::vector<std::uint8_t> y = RandomBytes(static_cast<std::size_t>(width) * height);
    const std::vector<std::uint8_t> cb = RandomBytes(y.size());
    const std::vector<std::uint8_t> cr = RandomBytes(y.size());
    // All three planes are full size, one chroma sample per pixel, which lets them share the
    // single stride of 1280.
    const std::uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
    std::vector<std::uint8_t> bgr(3 * y.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(YCbCrToBgrU8(planes, width, bgr.data(), 3 * width, width, height));
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    // Back to the baseline, since the benchmarks below set no index of their own and would
    // otherwise run on the line left here.
    CpuDispatchIndex.store(0);
}
BENCHMARK(YCbCrToBgrFrame)->Arg(0)->Arg(2);

void DequantizeIdctBlock(benchmark::State& state)
{
    std::mt19937 random(2);
    std::vector<std::int16_t> coefficients(64 * 256);
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        // Only the first 10 of each block's 64 coefficients get values, from -100 to 99: index 73
        // is place 9 of block 1 and is filled, index 74 is place 10 and stays zero. The cast to
        // int comes before the subtraction, which would wrap around in unsigned arithmetic.
        coefficients[i] = static_cast<std::int16_t>(i % 64 < 10 ? static_cast<int>(random() % 200) - 100 : 0);
    }
    std::uint16_t table[64];
    for (auto& q : table) {
        // Divisors run from 1 to 30, so no coefficient is multiplied away by a zero.
        q = static_cast<std::uint16_t>(1 + random() % 30);
    }
    std::uint8_t samples[64];
    std::size_t block = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DequantizeIdct8x8U8(coefficients.data() + 64 * block, samples, 8, table));
        // Steps through the 256 prepared blocks and wraps, so successive calls see different data.
        block = (block + 1) % 256;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DequantizeIdctBlock);

void UpsampleH2V2Plane(benchmark::State& state)
{
    const int width = 640;
    const int height = 360;
    // One extra sample on every side gives 642 x 362, so that neighbours of the edge samples lie
    // inside the buffer.
    const std::vector<std::uint8_t> source = RandomBytes(static_cast<std::size_t>(width + 2) * (height + 2));
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(4) * width * height);
    for (auto _ : state) {
        // The offset 643 is one row of 642 plus one sample, the first sample inside the border.
        benchmark::DoNotOptimize(UpsampleH2V2U8(source.data() + width + 3, width + 2, width, height,
                                                destination.data(), 2 * width, 2 * width, 2 * height));
    }
    // Items are output samples, 1280 x 720 per call.
    state.SetItemsProcessed(state.iterations() * 4 * width * height);
}
BENCHMARK(UpsampleH2V2Plane);

} // namespace
