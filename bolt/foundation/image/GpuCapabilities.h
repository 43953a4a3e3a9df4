#pragma once

namespace bolt {

// What the GPU can take as it is. The renderer's configuration fills this once it has probed the
// GL context; until then nothing is supported, so compressed images are decoded in software.
// Decoders read it from the texture loader thread without a lock: it is written only at start-up,
// before that thread exists.
struct GpuCapabilities {
    bool supportsNPOT = false;
    bool hasPVRTC = false;
    bool hasETC1 = false;
    bool hasS3TC = false;
    bool hasATITC = false;
    bool hasBGRA8888 = false;
    bool hasDiscardFramebuffer = false;
    bool hasVertexArrayObjects = false;
    int maxTextureSize = 0;
};

// The process-wide record.
GpuCapabilities& gpuCapabilities();

// Replaces the record for the lifetime of the object and restores the previous one afterwards
// (tests use it to try both the GPU and the software paths).
class ScopedGpuCapabilities {
public:
    explicit ScopedGpuCapabilities(const GpuCapabilities& capabilities);
    ~ScopedGpuCapabilities();
    ScopedGpuCapabilities(const ScopedGpuCapabilities&) = delete;
    ScopedGpuCapabilities& operator=(const ScopedGpuCapabilities&) = delete;

private:
    GpuCapabilities _saved;
};

}  // namespace bolt
