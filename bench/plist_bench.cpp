// Reading a property list of 1,000 entries (the size of a large sprite sheet's frame dictionary):
// from a file through FileUtils, and from bytes already in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/files/Plist.h"

namespace plist_bench {

// Builds one XML property list in memory and times two ways of turning it into a map. The text
// depends only on the entry count, so both benchmarks parse the same bytes. The memory benchmark
// times the parser alone; the file benchmark first writes the text to a scratch file, outside the
// timed loop, then times FileUtils reading and parsing it.
std::string makePlist(int entries) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
    char buf[512];
    for (int i = 0; i < entries; ++i) {
        // Entry 33, for example, gets the position {64,64}, rotated true, index 33 and scale 5.5.
        // The index in the key makes every key distinct, so a complete parse of 1,000 entries
        // gives exactly 1,000 map keys.
        std::snprintf(
            buf, sizeof(buf),
            "<key>frame_%04d.png</key>\n<dict>\n<key>frame</key><string>{{%d,%d},{64,64}}</string>\n"
            "<key>offset</key><string>{0,0}</string>\n<key>rotated</key><%s/>\n"
            "<key>sourceSize</key><string>{64,64}</string>\n<key>index</key><integer>%d</integer>\n"
            "<key>scale</key><real>%d.5</real>\n</dict>\n",
            i, (i % 32) * 64, (i / 32) * 64, (i % 2) ? "true" : "false", i, i % 7);
        xml += buf;
    }
    xml += "</dict>\n</plist>\n";
    return xml;
}

void BM_PlistFromMemory(benchmark::State& state) {
    const std::string xml = makePlist(1000);
    for (auto _ : state) {
        // The map is declared inside the loop, so each pass fills an empty one and its destruction
        // is timed too.
        bolt::ValueMap map;
        bool ok = bolt::plist::parseMap(xml.data(), xml.size(), map);
        if (!ok || map.size() != 1000) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(map);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_PlistFromMemory)->Unit(benchmark::kMicrosecond);

void BM_PlistFromFile(benchmark::State& state) {
    const std::string path = "/tmp/bolt_plist_bench_1000.plist";
    {
        const std::string xml = makePlist(1000);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            state.SkipWithError("cannot write the fixture");
            return;
        }
        std::fwrite(xml.data(), 1, xml.size(), f);
        std::fclose(f);
    }
    auto* files = bolt::FileUtils::getInstance();
    for (auto _ : state) {
        bolt::ValueMap map = files->getValueMapFromFile(path);
        if (map.size() != 1000) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(map);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_PlistFromFile)->Unit(benchmark::kMicrosecond);

}  // namespace plist_bench
