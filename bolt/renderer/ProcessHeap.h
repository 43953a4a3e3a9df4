#pragma once

namespace bolt {

// Keeps the C heap from giving memory back to the system between frames.
//
// The software GL driver allocates its per-draw scratch (transformed vertices, clipped primitives)
// with malloc and frees it before the draw returns. With glibc's defaults the free leaves a large
// block at the top of the heap, which glibc trims and hands back to the kernel; the next frame
// allocates it again and faults every page in anew. At 5,000 sprites that was several hundred page
// faults and a few milliseconds per frame, at 50,000 thousands of faults and most of the frame.
//
// This sets, once per process:
// - M_TRIM_THRESHOLD to 64 MiB: the heap keeps up to that much free memory at its top;
// - M_MMAP_THRESHOLD to 32 MiB (glibc's own ceiling for its sliding threshold): blocks below it
//   come from the heap and are reused, instead of each being mapped and unmapped. Setting either
//   threshold stops glibc from sliding them itself, so both are set.
// A process whose GLIBC_TUNABLES names malloc settings keeps its own. Renderer::installDirectorHooks
// calls it, so the client, the benchmarks and the tests all run with it; a program may call it
// earlier. True when this call set the thresholds.
bool tuneProcessHeapForFrames();

}  // namespace bolt
