#pragma once

#include <AL/alc.h>

namespace bolt {
namespace experimental {
namespace audio_detail {

// Makes context current for the calling thread only (OpenAL's thread-local context extension),
// so that the audio threads of one engine never act on another engine's context. Falls back to
// the process-wide current context where the extension is missing.
void setThreadAlContext(ALCcontext* context);

}  // namespace audio_detail
}  // namespace experimental
}  // namespace bolt
