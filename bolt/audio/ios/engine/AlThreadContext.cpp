/*
 * Sets the calling thread's OpenAL context through an extension function looked up once, or else
 * the process-wide one.
 */
#include "bolt/audio/ios/engine/AlThreadContext.h"

namespace bolt {
namespace experimental {
namespace audio_detail {

void setThreadAlContext(ALCcontext* context) {
    using SetThreadContext = ALCboolean (*)(ALCcontext*);
    static SetThreadContext proc = [] {
        if (!alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) return SetThreadContext(nullptr);
        return reinterpret_cast<SetThreadContext>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    }();
    // The fallback ignores a null context, so clearing a thread's context leaves the process-wide
    // one in place.
    if (proc)
        proc(context);
    else if (context && alcGetCurrentContext() != context)
        alcMakeContextCurrent(context);
}

}  // namespace audio_detail
}  // namespace experimental
}  // namespace bolt
