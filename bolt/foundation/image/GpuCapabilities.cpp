/*
 * Keeps one process-wide capabilities record, built on first use, which a scoped object can
 * overwrite and later put back from its copy.
 */
#include "bolt/foundation/image/GpuCapabilities.h"

namespace bolt {

GpuCapabilities& gpuCapabilities() {
    static GpuCapabilities capabilities;
    return capabilities;
}

ScopedGpuCapabilities::ScopedGpuCapabilities(const GpuCapabilities& capabilities)
    : _saved(gpuCapabilities()) {
    gpuCapabilities() = capabilities;
}

ScopedGpuCapabilities::~ScopedGpuCapabilities() {
    gpuCapabilities() = _saved;
}

}  // namespace bolt
