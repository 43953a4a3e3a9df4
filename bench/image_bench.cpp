// Decoding cost of the two file formats nearly every texture comes in: a 2048 x 2048 RGBA PNG
// (an atlas page) and a 1024 x 1024 JPEG (a background). The files are made once, before the first
// measurement, by the engine's own writer from a smooth pattern that compresses like real art.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bolt/foundation/image/Image.h"

namespace bolt {
namespace image_bench {

using Bytes = std::vector<unsigned char>;

// The file the engine writes for a width x height image, read back into memory.
Bytes encodedImage(int width, int height, const char* extension) {
    Bytes pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / width);
            p[1] = static_cast<unsigned char>(y * 255 / height);
            p[2] = static_cast<unsigned char>((x ^ y) & 0xFF);
            p[3] = static_cast<unsigned char>(((x / 64 + y / 64) & 1) ? 255 : 128);
        }
    }
    auto* image = new Image();
    image->initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8, false);
    char directory[] = "/tmp/bolt-image-bench-XXXXXX";
    Bytes file;
    if (mkdtemp(directory)) {
        std::string path = std::string(directory) + "/image" + extension;
        if (image->saveToFile(path, false)) {
            std::ifstream in(path, std::ios::binary);
            file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::remove(path.c_str());
        rmdir(directory);
    }
    image->release();
    if (file.empty()) std::abort();  // a benchmark of nothing would print misleading figures
    return file;
}

// Reported per decoded pixel, so that the two sizes compare.
void decode(benchmark::State& state, const Bytes& file, int64_t pixels) {
    for (auto _ : state) {
        auto* image = new Image();
        bool ok = image->initWithImageData(file.data(), ssize_t(file.size()));
        benchmark::DoNotOptimize(ok);
        image->release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}

void decodePng2048(benchmark::State& state) {
    static const Bytes file = encodedImage(2048, 2048, ".png");
    decode(state, file, 2048 * 2048);
}
BENCHMARK(decodePng2048)->Unit(benchmark::kMillisecond);

void decodeJpeg1024(benchmark::State& state) {
    static const Bytes file = encodedImage(1024, 1024, ".jpg");
    decode(state, file, 1024 * 1024);
}
BENCHMARK(decodeJpeg1024)->Unit(benchmark::kMillisecond);

}  // namespace image_bench
}  // namespace bolt
